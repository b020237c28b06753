// The demo's start-up and frame steps in the web module.
#include "ZEB_WebDemo.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Chrono.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Random.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_DemoStartup.h"
#include "base/ZEB_Soundtrack.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>
#include <string>

ZEB_VirtualClock WebClock;

namespace {

// The soundtrack as the engine starts it. The page plays the MP3 itself, through
// the browser's decoder, from the tick this start takes; here, as in the native
// programs without a sound device, the keys are read, the tempo set and the file
// checked.
class WebSoundtrack : public ZEB_Soundtrack {
public:
    void Choose(const ZEB_SoundtrackChoice& next) override { choice = next; }
    void Start(int32_t fromTicks, bool) override
    {
        MusicTempo = choice.tempo;
        if (!choice.mp3) return;
        std::FILE* file = std::fopen(choice.fileName.c_str(), "rb");
        if (file == nullptr) FatalError("mpega.library sound error or mp3 not found !");
        std::fclose(file);
        MusicStartTick = static_cast<int32_t>(static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(fromTicks));
    }
    void Stop() override {}
    // The page has no author mode: it never pauses or moves the sound.
    void Pause() override {}
    void PlayFrom(int32_t) override {}
    // The browser decodes the MP3; its length is not known here.
    double LengthSeconds() override { return -1.0; }

private:
    ZEB_SoundtrackChoice choice;
};

WebSoundtrack Soundtrack;
ZEB_Chrono* DemoChrono = nullptr;
std::string SoundtrackFile;

} // namespace

void WebOpenDemo(double framePeriodSeconds)
{
    WebClock.Set(0);
    SetTickSource(&WebClock);
    RandomReset();
    MusicTempo = 140.0;
    MusicStartTick = 0;
    SetFramePeriodSeconds(framePeriodSeconds);
    Configuration = new QN_INI("Engine.ini");
    const ZEB_SoundtrackChoice choice = SoundtrackChoiceOf(Configuration);
    SetSoundtrack(&Soundtrack);
    Soundtrack.Choose(choice);
    CreateScreenSurface();
    SoundtrackFile = choice.mp3 ? choice.fileName : "";
}

ZEB_Surface* WebLoadStartPicture()
{
    char startImage[256] = "";
    Configuration->GetString("[OPTIONS]", "StartImage", startImage);
    return LoadStartPicture(startImage);
}

void WebLoadScript()
{
    LoadDemoScript();
}

void WebStartDemo()
{
    DemoEngine->Start();
    delete DemoChrono;
    DemoChrono = new ZEB_Chrono;
    DemoChrono->Reset();
}

bool WebRenderFrame()
{
    if (DemoChrono->Elapsed() > DefaultDemoSeconds) return false;
    DemoEngine->RenderFrame(ScreenSurface);
    return true;
}

void WebCloseDemo()
{
    ReleaseDemo();
    delete DemoChrono;
    DemoChrono = nullptr;
    delete Configuration;
    Configuration = nullptr;
}

const char* WebSoundtrackFile()
{
    return SoundtrackFile.c_str();
}
