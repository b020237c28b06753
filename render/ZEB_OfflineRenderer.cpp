// The offline renderer: the player's start-up without display, start picture, fade
// or sound device, then a frame loop on a virtual clock feeding the frame sinks.
#include "render/ZEB_OfflineRenderer.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Chrono.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Random.h"
#include "base/ZEB_Workers.h"
#include "config/QN_INI.h"
#include "engine/ZEB_ConfigCheck.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_DemoStartup.h"
#include "engine/ZEB_ScriptCheck.h"
#include "music/ZEB_Music.h"
#include "render/ZEB_FrameSinks.h"
#include "render/ZEB_OutputGuard.h"
#include "render/ZEB_RenderProfile.h"
#include "render/ZEB_RenderProgress.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using SinkList = std::vector<std::unique_ptr<ZEB_FrameSink>>;

// The renderer's clock: lives as long as the process, since TickCount keeps it.
ZEB_VirtualClock RenderClock;

// A path given on the command line, made absolute from where zebrender started
// (before --demo changes the folder). False after a line on standard error.
bool FromStartFolder(const std::string& path, std::string* absolute)
{
    *absolute = path;
    if (path.empty() || path[0] == '/') return true;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) {
        std::fprintf(stderr, "zebrender: cannot read the current folder\n");
        return false;
    }
    *absolute = std::string(here) + "/" + path;
    return true;
}

// A fresh process's state, so that runs in one process repeat each other.
void ResetRunState(int fps)
{
    RenderClock.Set(0);
    SetTickSource(&RenderClock);
    RandomReset();
    MusicTempo = 140.0;
    MusicStartTick = 0;
    SetFramePeriodSeconds(1.0 / fps);
    static const bool registered = std::atexit(ReleaseDemo) == 0;
    (void)registered;
    InstallOutputGuard();
}

void ReleaseRun()
{
    ReleaseDemo();
    delete Configuration;
    Configuration = nullptr;
}

// The soundtrack's first frames, as the player's audio thread would decode them.
std::string SoundtrackProblem(const char* fileName)
{
    return MusicDecodeProblem(fileName, 8);
}

// --check: the problems of Engine.ini, then of the script it names, on standard
// output; status 1 when there are any.
int CheckOnly()
{
    bool scriptReadable = false;
    int problems = CheckConfiguration(SoundtrackProblem, stdout, &scriptReadable);
    char scriptName[256] = "";
    Configuration->GetString("[ZEB_SCRIPT]", "FileName", scriptName);
    if (scriptReadable) problems += CheckScript(scriptName, stdout);
    if (problems > 0) std::fprintf(stderr, "zebrender: %d problem%s in Engine.ini and %s\n", problems,
                                   problems == 1 ? "" : "s", scriptName);
    return problems > 0 ? 1 : 0;
}

// The sinks the options ask for, guarded until they are finished; false when one
// of them cannot be made.
bool OpenSinks(const ZEB_RenderOptions& options, const std::string& out, const std::string& sheet,
               int64_t total, SinkList* sinks)
{
    const RenderOutputKind kind = OutputKindOf(out);
    if (kind == RenderOutputKind::PngFolder) sinks->push_back(MakePngSink(out, RenderThreads(options)));
    if (kind == RenderOutputKind::Video) sinks->push_back(MakeVideoSink(options, out, total));
    if (!sheet.empty()) sinks->push_back(MakeSheetSink(sheet, options.sheetEvery));
    bool made = true;
    for (const auto& sink : *sinks) {
        if (sink != nullptr) GuardSink(sink.get());
        made = made && sink != nullptr;
    }
    return made;
}

// Finishes every sink after a good run, abandons them all after a failure;
// the run's status.
int CloseSinks(SinkList* sinks, int status)
{
    for (const auto& sink : *sinks) {
        if (sink == nullptr) continue;
        if (status == 0) status = sink->Finish();
        if (status != 0) sink->Abandon();
        UnguardSink(sink.get());
    }
    sinks->clear();
    return status;
}

// The run's thread count: the boxes' worker pool and the PNG writers share it.
void UseWorkerThreads(int threads)
{
    SetWorkerThreads(threads);
}

// The frame loop: renders until the selected frames are written and every sink
// that wants the whole demo has seen its end, each frame timed into profile when
// there is one. 0, or 1 when a sink failed.
int RenderFrames(const ZEB_RenderOptions& options, int64_t total, const SinkList& sinks, ZEB_RenderProfile* profile)
{
    bool wholeDemo = false;
    for (const auto& sink : sinks) wholeDemo = wholeDemo || sink->WantsWholeDemo();
    ZEB_RenderProgress progress(!options.quiet && isatty(STDERR_FILENO), total);
    ZEB_Chrono demoChrono;
    demoChrono.Reset();
    int64_t written = 0;
    for (int64_t k = 0; written < total || wholeDemo; ++k) {
        const int32_t ticks = RenderFrameTick(k, options.fps);
        RenderClock.Set(ticks);
        if (demoChrono.Elapsed() > options.demoSeconds) break;
        if (profile != nullptr) profile->FrameStarted();
        DemoEngine->RenderFrame(ScreenSurface);
        if (profile != nullptr) profile->FrameEnded();
        const bool selected = written < total && FrameSelected(options, k, ticks);
        const ZEB_RenderedFrame frame{*ScreenSurface, k, ticks, BeatPattern, BeatRow, selected};
        for (const auto& sink : sinks)
            if (sink->Take(frame) != 0) return 1;
        if (!selected) continue;
        ++written;
        progress.Update(written, written == total);
    }
    return 0;
}

} // namespace

int RunOfflineRender(const ZEB_RenderOptions& commandLine)
{
    std::optional<ZEB_RenderProfile> profile;
    if (commandLine.profile) profile.emplace();
    ZEB_RenderOptions options = commandLine;
    std::string out, sheet;
    if (!FromStartFolder(options.out, &out) || !FromStartFolder(options.sheet, &sheet)) return 1;
    if (!options.demoFolder.empty() && chdir(options.demoFolder.c_str()) != 0) {
        std::fprintf(stderr, "zebrender: cannot enter %s: %s\n", options.demoFolder.c_str(), std::strerror(errno));
        return 1;
    }
    ResetRunState(options.fps);

    // The player's start-up, without display, start picture or fade.
    Configuration = new QN_INI("Engine.ini");
    SetSoundtrack(Mp3Soundtrack());
    Mp3Soundtrack()->Choose(SoundtrackChoiceOf(Configuration));
    if (!options.check) ReportSoundtrackSettingProblems("zebrender");
    if (options.check) {
        const int status = CheckOnly();
        ReleaseRun();
        return status;
    }
    char durationError[512];
    if (ReadDemoDuration(&options.demoSeconds, durationError, sizeof durationError) != 0) {
        std::fprintf(stderr, "zebrender: %s\n", durationError);
        ReleaseRun();
        return 1;
    }
    const int64_t total = RenderedFrameCount(options);
    if (total == 0 && !out.empty()) {
        std::fprintf(stderr, "zebrender: --from, --frames and --pick select no frame to write "
                             "(the demo ends at %g s)\n", options.demoSeconds);
        ReleaseRun();
        return 2;
    }
    UseWorkerThreads(RenderThreads(options));
    CreateScreenSurface();
    LoadDemoScript();
    // With no audio backend the soundtrack start reads the keys, sets the tempo and
    // takes MusicStartTick = TickCount() = 0; the engine time starts at tick 0.
    DemoEngine->Start();
    if (profile) profile->LoadEnded();

    SinkList sinks;
    const int rendered = OpenSinks(options, out, sheet, total, &sinks)
                             ? RenderFrames(options, total, sinks, profile ? &*profile : nullptr)
                             : 1;
    const int status = CloseSinks(&sinks, rendered);
    if (profile && status == 0) profile->Print(stdout, *DemoEngine);

    // Release what the exit handler would, so that another run may follow.
    ReleaseRun();
    return status;
}
