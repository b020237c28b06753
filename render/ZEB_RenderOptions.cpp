// zebrender's options and the frames they select.
#include "render/ZEB_RenderOptions.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_DemoOptions.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sched.h>
#include <sys/stat.h>

namespace {

// The largest --size side.
constexpr int MaxVideoSide = 8192;

// The text is stored before it is judged, so out keeps it even when false is returned. What counts
// can depend on the disk: "shots/" passes whether or not it exists, while "shots" passes only when
// it is already a folder.
bool ReadOut(const char* text, ZEB_RenderOptions* options)
{
    options->out = text;
    return OutputKindOf(options->out) != RenderOutputKind::None;
}

bool ReadSize(const char* text, ZEB_RenderOptions* options)
{
    int width = 0, height = 0;
    char extra = 0;
    // The trailing %c detects leftovers: "1280x720" fills two fields and passes, "1280x720p" fills
    // three and "1280" only one, so both are refused. Each side must be even and from 2 to
    // MaxVideoSide inclusive. The options are touched only after every test has passed, so a
    // refused size leaves the earlier one in place.
    if (std::sscanf(text, "%dx%d%c", &width, &height, &extra) != 2 || width < 2 || height < 2 || width > MaxVideoSide ||
        height > MaxVideoSide || width % 2 != 0 || height % 2 != 0)
        return false;
    options->videoWidth = width;
    options->videoHeight = height;
    return true;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The length is tested first because size() is unsigned: for a text shorter than the suffix
    // the subtraction would wrap to a huge position. The match is case-sensitive, so "a.MP4" does
    // not end with ".mp4".
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool ReadTimeline(const char* text, ZEB_RenderOptions* options)
{
    options->timeline = text;
    return EndsWith(options->timeline, ".tsv") || EndsWith(options->timeline, ".png");
}

} // namespace

// The --quality row takes its words from this whole array, in this order. The bound is repeated in
// the header's declaration, and with fewer words than the bound the remaining entries would be
// null pointers handed to that row.
const char* const VideoQualities[7] = {"veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"};

const char* VideoFormatOf(const std::string& out)
{
    if (EndsWith(out, ".mp4")) return "mp4";
    if (EndsWith(out, ".mkv")) return "matroska";
    if (EndsWith(out, ".webm")) return "webm";
    return nullptr;
}

RenderOutputKind OutputKindOf(const std::string& out)
{
    // This has to come first, since back() below is undefined on an empty string.
    if (out.empty()) return RenderOutputKind::None;
    // The name decides before the disk is asked: "a.mp4" is a video even if a folder of that name
    // exists, while "a.mp4/" ends in a slash and falls through to the folder test.
    if (VideoFormatOf(out) != nullptr) return RenderOutputKind::Video;
    struct stat info;
    // A trailing slash is enough by itself, so the folder need not exist yet. Otherwise stat must
    // succeed and find a directory, and a link to one counts because stat follows links. A failed
    // stat gives None.
    if (out.back() == '/' || (stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) return RenderOutputKind::PngFolder;
    return RenderOutputKind::None;
}

const ZEB_OptionTable<ZEB_RenderOptions>& RenderOptionTable()
{
    using O = ZEB_RenderOptions;
    // Built on the first call and shared by all later ones. The rows hold pointers to members, not
    // to one object's fields, so the same table can fill whichever ZEB_RenderOptions it is given.
    static const ZEB_OptionTable<O> table(
        {"zebrender", "zebrender",
         "Renders the demo in the current folder (or in DIR) without a screen or a sound\n"
         "card, the same pictures on every run: frame k shows demo tick\n"
         "floor(k x 50 / fps).\n",
         "Without --out the demo is rendered and nothing is written: a check that it runs.\n"
         "Files get their names only when complete; a failed or stopped run removes its\n"
         "temporary .part files.\n"
         "Exit status: 0 done, 2 bad arguments (or an --out with no frame selected), 1 the\n"
         "player's errors (their messages are on standard output) or an output that cannot\n"
         "be written.\n"},
        {
            DemoFolderOption(&O::demoFolder, "change into DIR first (it holds Engine.ini)"),
            {"--fps", OptionCount(&O::fps, "N", 1, 1000), "frames per second of demo time, {bounds} (default 50)"},
            FramesOption(&O::frames, "write N frames (default: up to the end of the demo: Engine.ini's Duration in "
                                     "[OPTIONS], seconds or \"music\", 283 s when not set)"),
            FromOption(&O::fromTicks, "start writing at demo second S; earlier frames are still rendered"),
            PickOption(&O::picks, "write only frames K (numbered from the demo's start); every frame up to the "
                                  "last of them is still rendered"),
            {"--out", OptionCustom(ReadOut, "DIR/|FILE", "a folder ending in / or a .mp4, .mkv or .webm file"),
             "DIR/: write frame k as DIR/NNNNNN.png (512 x 256, k with six digits)\n"
             "FILE: a .mp4, .mkv or .webm video with the soundtrack, made by ffmpeg (the sound as the player's "
             "decoder plays it)"},
            {"--size", OptionCustom(ReadSize, "WxH", "an even WIDTHxHEIGHT such as 1280x720"),
             "size of the video, each side even (default 1280x720, nearest-neighbour)"},
            {"--quality", OptionWord(&O::quality, "Q", {std::begin(VideoQualities), std::end(VideoQualities)}),
             "encoder speed against size, fastest first: {words}; slower ones take longer for a somewhat better "
             "picture at about the same size (default veryfast)"},
            {"--sheet", OptionText(&O::sheet, "FILE", "a file name"),
             "also write a contact sheet: a labelled thumbnail every --every seconds of the frames rendered (the "
             "whole demo with --sheet)"},
            {"--every", OptionCount(&O::sheetEvery, "S", 1, static_cast<int64_t>(LongestDemoSeconds), "whole seconds"),
             "seconds between contact sheet thumbnails, {bounds} (default 10)"},
            {"--timeline", OptionCustom(ReadTimeline, "FILE", "a .tsv or .png file name"),
             "draw nothing: list when each wiring line draws (all of its box's gates open), at 50 ticks a second "
             "over the demo, into FILE: a .tsv table (line, box, from, to in seconds, to exclusive) or a .png "
             "picture of one lane per line; with --profile the demo is also rendered and the bars are coloured by "
             "what each line costs"},
            MuteOption(&O::mute, "skip the wiring lines on these script lines, as though they were not written"),
            SoloOption(&O::solo, "run only the wiring lines on these script lines"),
            ThreadsOption(&O::threads, "draw the pictures on N threads and compress PNG frames with N writers, "
                                       "{bounds} (default: ZEB_THREADS, else the cores available, at most 8); "
                                       "the pictures are the same at any N"),
            {"--profile", OptionSwitch(&O::profile),
             "after the run, print on standard output what the frames cost: the frame times (p50, p99, worst ms) "
             "and the run's time, then every wiring line, costliest first:\n"
             "  line  box  drawn  mean-ms  worst-ms  share\n"
             "(its script line, box, the frames in which it drew, its mean ms over those frames and its worst, its "
             "share of the whole frame time); a last row \"-  (engine)\" is the time outside the lines (clocks, "
             "functions)"},
            {"--check", OptionSwitch(&O::check),
             "render nothing: report the errors and warnings of Engine.ini and of the script, one line each with "
             "its file and line number; exit status 1 when there are errors (warnings alone: 0)"},
            {"--quiet", OptionSwitch(&O::quiet), "no progress line, and no trace line of the blur box"},
            HelpOption(&O::help),
            VersionOption(&O::version),
        });
    return table;
}

const char* RenderUsage()
{
    // Static, because the caller gets a pointer into this string: a local one would be gone on
    // return.
    static const std::string help = RenderOptionTable().Help();
    return help.c_str();
}

const char* RenderVersion()
{
    return "zebrender 1.0";
}

int ParseRenderArguments(int argc, const char* const* argv, ZEB_RenderOptions* options)
{
    const ZEB_OptionTable<ZEB_RenderOptions>& table = RenderOptionTable();
    // The rules between options come after the whole line is read, since options may stand in any
    // order and a pair can be judged only when both are known. Any failure of Read becomes 2.
    if (table.Read(argc, argv, options) != 0) return 2;
    // --profile is not in this list: combined with --timeline it renders the demo to colour the
    // bars.
    if (!options->timeline.empty() && (!options->out.empty() || !options->sheet.empty() || options->check))
        return table.Refuse("--timeline draws no frame: it goes without --out, --sheet and --check");
    // Picked frames are stills: a video of them would not keep time with its sound.
    if (!options->picks.empty() && OutputKindOf(options->out) == RenderOutputKind::Video)
        return table.Refuse("--pick writes PNG frames: give --out DIR/, not " + options->out);
    return 0;
}

int32_t RenderFrameTick(int64_t frame, int fps)
{
    // The product is formed in 64 bits before the division, so the fraction is dropped only once:
    // at 60 fps frame 7 gives 350 / 60 = tick 5. Above 50 fps neighbouring frames can share a tick
    // (at 60, frames 0 and 1 are both tick 0), and below it ticks are skipped. fps must not be 0,
    // which the --fps row ensures with its minimum of 1.
    return static_cast<int32_t>(frame * TicksPerSecond / fps);
}

int RenderThreads(const ZEB_RenderOptions& options)
{
    // Otherwise the pool's own default: ZEB_THREADS, else the cores, at most 8.
    return options.threads > 0 ? options.threads : WorkerThreads();
}

bool FrameSelected(const ZEB_RenderOptions& options, int64_t frame, int32_t ticks)
{
    // The binary search relies on picks being in rising order; in an unsorted list it could miss a
    // picked frame. ticks must be the tick of this same frame, as nothing here checks that the two
    // agree.
    return ticks >= options.fromTicks &&
           (options.picks.empty() || std::binary_search(options.picks.begin(), options.picks.end(), frame));
}

int64_t RenderedFrameCount(const ZEB_RenderOptions& options)
{
    int64_t count = 0;
    // Frames are walked from 0 because --from, --pick and the demo's end all have to agree on each
    // one. demoSeconds must already hold the demo's real length, or the count is that of the
    // default length. Picks beyond the end are never reached and so not counted.
    for (int64_t k = 0; TickWithin(static_cast<uint32_t>(RenderFrameTick(k, options.fps)), options.demoSeconds); ++k) {
        // Tested before counting, so a limit of 0 gives 0. With a limit of 3 at 50 fps from tick
        // 100, frames 100, 101 and 102 count and the loop stops at 103.
        if (options.frames >= 0 && count >= options.frames) break;
        if (FrameSelected(options, k, RenderFrameTick(k, options.fps))) ++count;
    }
    return count;
}

int64_t FirstWrittenFrame(const ZEB_RenderOptions& options)
{
    // Searches for the smallest frame whose rounded-down tick reaches fromTicks: at 60 fps and
    // tick 3, frame 3 is still tick 2, so the answer is 4. Picks and the demo's end are not
    // considered, so the result may be an unpicked frame or lie past the end.
    int64_t k = 0;
    while (RenderFrameTick(k, options.fps) < options.fromTicks) ++k;
    return k;
}
