// The demo's start-up and frame steps in the web module.
#include "ZEB_WebDemo.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_SoundLevels.h"
#include "engine/ZEB_DemoEngine.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_StartPicture.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>
#include <string>

ZEB_VirtualClock WebClock;

namespace {

// The soundtrack as the engine starts it. The page plays the MP3 itself, through
// the browser's decoder, from the tick this start takes; here, as in the native
// programs without a sound device, the tempo is set and the file checked.
class WebSoundtrack : public ZEB_Soundtrack {
public:
    void Choose(const ZEB_SoundtrackChoice& next) override { choice = next; }
    void Start(int32_t fromTicks, bool) override
    {
        MusicTempo = choice.tempo;
        if (!choice.mp3) return;
        ZEB_OpenFailure failure;
        std::FILE* file = OpenDemoFile(choice.fileName.c_str(), &failure);
        if (file == nullptr) FatalError("mpega.library sound error or mp3 not found !");
        std::fclose(file);
        MusicStartTick = TicksAgo(fromTicks);
    }
    void Stop() override {}
    // The page has no author mode: it never pauses or moves the sound.
    void Pause() override {}
    void PlayFrom(int32_t) override {}
    // The browser decodes the MP3: its length is the host's measure.
    double LengthSeconds() override { return choice.mp3 ? measuredSeconds : -1.0; }
    void SetMeasuredSeconds(double seconds) { measuredSeconds = seconds; }
    std::string WhyNotPlayable() override { return ""; }
    // The browser decodes MP3 its own way: the levels are the packer's, from the
    // player's decoder.
    std::string BandLevels(const ZEB_SoundtrackChoice& of, const ZEB_SoundBand& band,
                           std::vector<float>* levels) override
    {
        levels->clear();
        if (!of.mp3) return "the demo has no soundtrack";
        ZEB_OpenFailure failure;
        std::FILE* file = OpenDemoFile(PackedLevelsName, &failure);
        if (file == nullptr) return "the pack holds no sound levels: pack the demo again";
        const long long size = RegularFileSize(file);
        std::string bytes;
        if (size >= 0 && size <= MaxPackedLevelsBytes) {
            bytes.resize(static_cast<size_t>(size));
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
        }
        std::fclose(file);
        return FindPackedLevels(bytes, band, levels);
    }

private:
    ZEB_SoundtrackChoice choice;
    double measuredSeconds = -1.0;
};

WebSoundtrack Soundtrack;
double LoadFramePeriod = 1.0 / 60.0; // for the script's loading
std::string SoundtrackFile;

} // namespace

int WebOpenDemo(double framePeriodSeconds, ZEB_LineProfile* lineProfile)
{
    InstallServices({.clock = &WebClock, .soundtrack = &Soundtrack, .lineProfile = lineProfile});
    LoadFramePeriod = framePeriodSeconds;
    ZEB_DemoOpening opening;
    opening.loadScript = false;
    ZEB_CheckProblem problem;
    if (OpenDemo(opening, &problem) != 0) {
        std::fprintf(stderr, "%s\n", FormatProblem(problem).c_str());
        return 1;
    }
    return 0;
}

ZEB_Surface* WebLoadStartPicture()
{
    return LoadStartPicture(DemoSettings().startImage, "zebplayer");
}

void WebLoadScript()
{
    LoadDemoScript(LoadFramePeriod);
}

void WebStartDemo()
{
    StartDemo();
}

bool WebRenderFrame()
{
    if (DemoEnded()) return false;
    DemoEngine->RenderFrame(ScreenSurface);
    return true;
}

void WebCloseDemo()
{
    CloseDemo();
    InstallServices({});
}

const char* WebSoundtrackFile()
{
    const ZEB_SoundtrackChoice soundtrack = ReadDemoSettings().soundtrack;
    SoundtrackFile = soundtrack.mp3 ? soundtrack.fileName : "";
    return SoundtrackFile.c_str();
}

void WebSetSoundtrackSeconds(double seconds)
{
    Soundtrack.SetMeasuredSeconds(seconds);
}
