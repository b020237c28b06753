// The offline renderer: the player's start-up without display, start picture, fade
// or sound device, then a frame loop on a virtual clock feeding the frame sinks.
#include "render/ZEB_OfflineRenderer.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_SoundLevels.h"
#include "base/ZEB_Soundtrack.h"
#include "boxes/ZEB_NeighbourBlur.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_Timeline.h"
#include "music/ZEB_Music.h"
#include "render/ZEB_FrameSinks.h"
#include "render/ZEB_OutputGuard.h"
#include "render/ZEB_RenderProfile.h"
#include "render/ZEB_RenderProgress.h"
#include "render/ZEB_TimelineOutput.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_DemoCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>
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

// The script a clean check read, as Engine.ini names it.
std::string CheckedScriptName(const std::string& folder)
{
    ZEB_DemoOpening opening;
    opening.folder = folder;
    opening.loadScript = false;
    ZEB_CheckProblem problem;
    if (OpenDemo(opening, &problem) != 0) return "the demo";
    std::string name = DemoSettings().script.value;
    CloseDemo();
    return name;
}

// --check: the demo check's problems on standard output, a count on standard
// error; status 1 when there are errors, 0 with only warnings.
int CheckOnly(const std::string& folder)
{
    const ZEB_DemoCheck check = CheckDemoFolder(folder);
    WriteCheckReport(check.problems, stdout);
    // The count after the report, also where both streams go to one terminal.
    if (!check.problems.empty())
        std::fprintf(stderr, "zebrender: %d error%s and %d warning%s\n", check.errors, check.errors == 1 ? "" : "s",
                     check.warnings, check.warnings == 1 ? "" : "s");
    else
        std::printf("%s: no errors, no warnings\n", CheckedScriptName(folder).c_str());
    return check.errors > 0 ? 1 : 0;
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

// The frame loop: renders until the selected frames are written and every sink
// that wants the whole demo has seen its end, each frame timed into profile when
// there is one. 0, or 1 when a sink failed.
int RenderFrames(const ZEB_RenderOptions& options, int64_t total, const SinkList& sinks, ZEB_RenderProfile* profile)
{
    bool wholeDemo = false;
    for (const auto& sink : sinks) wholeDemo = wholeDemo || sink->WantsWholeDemo();
    ZEB_RenderProgress progress(!options.quiet && isatty(STDERR_FILENO), total);
    int64_t written = 0;
    for (int64_t k = 0; written < total || wholeDemo; ++k) {
        const int32_t ticks = RenderFrameTick(k, options.fps);
        RenderClock.Set(ticks);
        if (DemoEnded()) break;
        const bool selected = written < total && FrameSelected(options, k, ticks);
        if (profile != nullptr) profile->FrameStarted();
        DemoEngine->RenderFrame(ScreenSurface);
        // Profiled: the frames written, or every one a sink wants.
        if (profile != nullptr) profile->FrameEnded(selected || wholeDemo);
        const ZEB_RenderedFrame frame{*ScreenSurface, k, ticks, BeatPattern, BeatRow, selected};
        for (const auto& sink : sinks)
            if (sink->Take(frame) != 0) return 1;
        if (!selected) continue;
        ++written;
        progress.Update(written, written == total);
    }
    return 0;
}

ZEB_LineSwitches SwitchesOf(const ZEB_RenderOptions& options)
{
    return LineSwitchesOf(options.mute, options.solo);
}

// --mute and --solo: 0, or 2 when one names a line that holds no wiring line.
int SwitchLines(const ZEB_RenderOptions& options)
{
    const ZEB_LineSwitches switches = SwitchesOf(options);
    if (const std::string unwired = DemoEngine->UnwiredSwitch(switches); !unwired.empty()) {
        std::fprintf(stderr, "zebrender: %s\n", unwired.c_str());
        return 2;
    }
    DemoEngine->SwitchLines(switches);
    return 0;
}

// --timeline: the gates' spans of every line into the table or the picture, the
// bars coloured by each line's mean cost over the frames it drew when the run
// was profiled.
int WriteTimeline(const ZEB_RenderOptions& options, ZEB_TimelineOutput* output, ZEB_RenderProfile* profile)
{
    ZEB_Timeline lanes = TimelineLanes(*DemoEngine, options.demoSeconds);
    MarkSwitches(&lanes, SwitchesOf(options));
    std::vector<double> heat;
    if (profile != nullptr) {
        const std::vector<ZEB_LineCost>& costs = profile->ProfiledLines().lines;
        double costliest = 0.0;
        for (const ZEB_LineCost& cost : costs) costliest = std::max(costliest, cost.DrawnMeanMs());
        for (const ZEB_LineCost& cost : costs) heat.push_back(costliest > 0.0 ? cost.DrawnMeanMs() / costliest : 0.0);
    }
    // The soundtrack's waveform on top; a sound that does not decode leaves it out.
    std::vector<float> peaks;
    std::shared_ptr<const std::vector<int16_t>> mono;
    if (ZEB_Soundtrack* soundtrack = Services().soundtrack;
        output->Picture() && soundtrack != nullptr && DemoSettings().soundtrack.mp3) {
        if (const std::string why = soundtrack->MonoSamples(DemoSettings().soundtrack, &mono); why.empty())
            peaks = SoundTickPeaks(*mono);
        else
            std::fprintf(stderr, "zebrender: the timeline shows no waveform: %s\n", why.c_str());
    }
    return output->Write(*DemoEngine, lanes, heat, std::move(peaks));
}

// While it lives, when asked: the blur box's trace counted, not written.
class BlurTraceQuiet {
public:
    explicit BlurTraceQuiet(bool quiet) : quiet(quiet)
    {
        if (quiet) SetBoxBlurTraceCounted(true);
    }
    ~BlurTraceQuiet()
    {
        if (quiet) SetBoxBlurTraceCounted(false);
    }
    BlurTraceQuiet(const BlurTraceQuiet&) = delete;
    BlurTraceQuiet& operator=(const BlurTraceQuiet&) = delete;
    // The count's one line, as the author mode writes it.
    void PrintCount() const
    {
        if (quiet && CountedBoxBlurTraces() > 0)
            std::printf("%s (%lld times)\n", BoxBlurTraceLine, static_cast<long long>(CountedBoxBlurTraces()));
    }

private:
    bool quiet;
};

} // namespace

int RunOfflineRender(const ZEB_RenderOptions& commandLine)
{
    std::optional<ZEB_RenderProfile> profile;
    if (commandLine.profile) profile.emplace();
    ZEB_RenderOptions options = commandLine;
    std::string out, sheet, timeline;
    if (!FromStartFolder(options.out, &out) || !FromStartFolder(options.sheet, &sheet) ||
        !FromStartFolder(options.timeline, &timeline))
        return 1;
    // The player's services without a display or a sound device; the box workers
    // and the PNG writers share the thread count. A timeline that renders nothing
    // needs no workers: starting them would cost more than the timeline.
    const bool drawsNothing = !options.timeline.empty() && !options.profile;
    InstallServices({.clock = &RenderClock,
                     .soundtrack = Mp3Soundtrack(),
                     .lineProfile = profile ? profile->Lines() : nullptr,
                     .workerThreads = drawsNothing ? 1 : options.threads});
    static const bool registered = std::atexit(CloseDemo) == 0;
    (void)registered;
    InstallOutputGuard();
    if (options.check) return CheckOnly(options.demoFolder);
    // The blur box's trace line: none with --quiet, its count once with --profile.
    const BlurTraceQuiet blurTrace(options.quiet || options.profile);
    // The timeline's file is opened before any work, and removed if the run stops.
    std::optional<ZEB_TimelineOutput> timelineOutput;
    if (!timeline.empty()) {
        timelineOutput.emplace(timeline);
        if (!timelineOutput->Opened()) return 1;
    }

    // The player's start-up, without display, start picture or fade.
    ZEB_DemoOpening opening;
    opening.folder = options.demoFolder;
    opening.loadScript = false;
    ZEB_CheckProblem problem;
    if (OpenDemo(opening, &problem) != 0) {
        std::fprintf(stderr, "zebrender: %s\n", FormatProblem(problem).c_str());
        return 1;
    }
    for (const ZEB_CheckProblem& found : SoundtrackSettingProblems(DemoSettings()))
        std::fprintf(stderr, "zebrender: %s\n", FormatProblem(found).c_str());
    options.demoSeconds = DemoSeconds();
    const int64_t total = RenderedFrameCount(options);
    if (total == 0 && !out.empty()) {
        std::fprintf(stderr, "zebrender: --from, --frames and --pick select no frame to write "
                             "(the demo ends at %g s)\n", options.demoSeconds);
        CloseDemo();
        return 2;
    }
    LoadDemoScript(1.0 / options.fps);
    if (const int switched = SwitchLines(options); switched != 0) {
        CloseDemo();
        InstallServices({});
        return switched;
    }
    // With no audio backend the soundtrack start sets the tempo and takes
    // MusicStartTick = TickCount() = 0; the engine time starts at tick 0.
    StartDemo();
    if (profile) profile->LoadEnded();

    if (!timeline.empty()) {
        // Frames are rendered only to be timed.
        int status = profile ? RenderFrames(options, RenderedFrameCount(options), {}, &*profile) : 0;
        if (status == 0) status = WriteTimeline(options, &*timelineOutput, profile ? &*profile : nullptr);
        timelineOutput.reset();
        if (profile && status == 0) {
            blurTrace.PrintCount();
            profile->Print(stdout, *DemoEngine);
        }
        CloseDemo();
        InstallServices({});
        return status;
    }

    SinkList sinks;
    const int rendered = OpenSinks(options, out, sheet, total, &sinks)
                             ? RenderFrames(options, total, sinks, profile ? &*profile : nullptr)
                             : 1;
    const int status = CloseSinks(&sinks, rendered);
    if (profile && status == 0) {
        blurTrace.PrintCount();
        profile->Print(stdout, *DemoEngine);
    }

    // Close what the exit handler would, so that another run may follow.
    CloseDemo();
    InstallServices({});
    return status;
}
