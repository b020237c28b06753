// zebrender for node: renders a demo packed for the web (zebwebpack) with the
// WebAssembly build of the engine, frame k at tick k (50 frames a second), and
// writes the frames as zebrender does, so that the two can be compared byte for
// byte. build-web/zebrender.js runs it; the file system is the host's.
#include "ZEB_WebDemo.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_DemoOptions.h"
#include "base/ZEB_Options.h"
#include "base/ZEB_Screen.h"
#include "boxes/ZEB_NeighbourBlur.h"
#include "render/ZEB_RenderProfile.h"
#include "startup/ZEB_Demo.h"
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sleef.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

struct Options {
    std::string demo;
    // Negative sets no limit. The count is of frames written, not rendered: frames before --from
    // or between picks don't use it up.
    int64_t frames = -1;
    int32_t fromTicks = 0;
    // Must be in ascending order: main takes the last element as the frame to stop after and
    // searches the list with binary_search.
    std::vector<int64_t> picks;
    std::string out;
    bool ppm = false;
    std::string mathLog;
    bool profile = false;
    bool help = false;
};

// The closing slash is required because main appends the frame's file name straight to this text.
bool ReadOut(const char* text, Options* options)
{
    options->out = text;
    return !options->out.empty() && options->out.back() == '/';
}

const ZEB_OptionTable<Options>& OptionTable()
{
    using O = Options;
    static const ZEB_OptionTable<O> table(
        {"zebrender.js", "node zebrender.js",
         "Renders a demo packed for the web (scripts/web.sh --demo DIR packs one) with\n"
         "the WebAssembly engine, frame k at demo tick k (50 frames a second), as\n"
         "zebrender does.\n",
         "Without --out the demo is rendered and nothing is written.\n"
         "Exit status: 0 done, 2 bad arguments, 1 an output that cannot be written; the\n"
         "demo's own errors print the player's messages on standard output.\n"},
        {
            DemoFolderOption(&O::demo, "the packed demo (default: the example demo packed beside this file)"),
            FramesOption(&O::frames, "write N frames (default: up to the end of the demo: Engine.ini's Duration, "
                                     "283 s when it sets none)"),
            FromOption(&O::fromTicks, "start writing at demo second S; earlier frames are still rendered"),
            PickOption(&O::picks, "write only frames K; every frame up to the last of them is rendered"),
            {"--out", OptionCustom(ReadOut, "DIR/", "a folder ending in /"),
             "write frame k as DIR/NNNNNN.png (512 x 256, k with six digits)"},
            {"--ppm", OptionSwitch(&O::ppm), "write DIR/NNNNNN.ppm (binary PPM) instead of PNG"},
            {"--math-log", OptionText(&O::mathLog, "FILE", "a file name"),
             "write the distinct calls of sin, cos, atan2, acos and exp made while the demo is set up (frame -1) "
             "and while the written frames render, with their results, for build/bin/zebmathcheck"},
            {"--profile", OptionSwitch(&O::profile),
             "after the run, print what the frames cost as zebrender --profile does: frame times, then every "
             "wiring line, costliest first"},
            HelpOption(&O::help),
        });
    return table;
}

// 0, or 2 after a message.
int ParseArguments(int argc, char** argv, Options* options)
{
    if (OptionTable().Read(argc, argv, options) != 0) return 2;
    // A call for help passes without a folder, since main prints the help and returns before it
    // would enter one.
    if (options->demo.empty() && !options->help) return OptionTable().Refuse("--demo needs a folder");
    return 0;
}

// A name given from where the program was started, made absolute before the demo's
// folder is entered. False when the current folder cannot be read.
bool FromHere(std::string* name)
{
    // An empty name means the option was not given and must stay empty, because main tests for
    // that later.
    if (name->empty() || (*name)[0] == '/') return true;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return false;
    *name = std::string(here) + "/" + *name;
    return true;
}

// The math calls of the frames being written, each distinct call once: function,
// arguments and result, with the first frame that made it.
struct MathCall {
    // Arguments are held as bit patterns, so 0.0 and -0.0 count as two calls and a NaN equals
    // itself, which comparing doubles would not give.
    uint64_t function, x, y; // the call
    uint64_t result;
    int64_t frame;
    bool operator==(const MathCall& other) const
    {
        // Result and frame are left out, so inserting a call already in the set changes nothing
        // and the first frame that made it is kept.
        return function == other.function && x == other.x && y == other.y;
    }
};
struct MathCallHash {
    size_t operator()(const MathCall& call) const
    {
        // x and y get different multipliers so that atan2(a, b) and atan2(b, a) don't mix to the
        // same value, as they would with a plain exclusive or.
        return std::hash<uint64_t>()(call.x * 0x9E3779B97F4A7C15ull ^ call.y * 0xC2B2AE3D27D4EB4Full ^ call.function);
    }
};
constexpr size_t MaxMathCalls = 20000000; // about a gigabyte; the log stops growing there
// Null unless --math-log is given; otherwise it points to a set local to main, which owns it.
std::unordered_set<MathCall, MathCallHash>* MathCalls = nullptr;
int64_t MathFrame = 0;

uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void LogMathCall(ZebMathFunction function, double x, double y, double result)
{
    // Uses MathCalls unchecked: main installs this hook only when the set exists. At the limit new
    // calls are dropped and those already held stay.
    if (MathCalls->size() < MaxMathCalls)
        MathCalls->insert(MathCall{static_cast<uint64_t>(function), Bits(x), Bits(y), Bits(result), MathFrame});
}

// One line per call, "frame function x y result", the numbers as the hexadecimal
// bits of the doubles; sorted by frame.
bool WriteMathLog(const std::string& name)
{
    // Indexed by ZebMathFunction, so the order must follow that enum.
    static const char* const Names[] = {"sin", "cos", "atan2", "acos", "exp"};
    std::vector<MathCall> calls;
    calls.reserve(MathCalls->size());
    calls.assign(MathCalls->begin(), MathCalls->end());
    // The set has no defined order; sorting makes the file repeatable. No two entries tie, since
    // function, x and y are unique in the set. Arguments sort as unsigned bits, which puts
    // negative numbers after positive ones.
    std::sort(calls.begin(), calls.end(), [](const MathCall& a, const MathCall& b) {
        return std::tie(a.frame, a.function, a.x, a.y) < std::tie(b.frame, b.function, b.x, b.y);
    });
    std::FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr) return false;
    for (const MathCall& call : calls)
        std::fprintf(file, "%lld %s %016llx %016llx %016llx\n", static_cast<long long>(call.frame), Names[call.function],
                     static_cast<unsigned long long>(call.x), static_cast<unsigned long long>(call.y),
                     static_cast<unsigned long long>(call.result));
    return std::fclose(file) == 0;
}

bool MakeFolders(const std::string& path)
{
    // Creates each parent in turn: "/a/b/" makes "/a", then "/a/b", then tries the full path,
    // which already exists and is accepted. Starting at 1 keeps a leading slash from giving an
    // empty name.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (mkdir(path.substr(0, i).c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The screen as RGB bytes, row by row.
void ScreenRgb(std::vector<uint8_t>* rgb)
{
    // The caller must have sized rgb to three bytes per pixel. The top byte of a pixel is dropped:
    // 0x00FF8040 becomes FF 80 40.
    const uint32_t* pixels = ScreenSurface->pixels;
    for (size_t i = 0; i < static_cast<size_t>(ScreenWidth) * ScreenHeight; ++i) {
        (*rgb)[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        (*rgb)[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        (*rgb)[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
}

// The CRC-32 that PNG uses, one table lookup per byte. The inversions at start and end cancel
// between calls, so passing an earlier result as crc continues it over further bytes.
uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0)
{
    static uint32_t table[256];
    // Entry 1 is nonzero once the table is built, so it serves as the mark; entry 0 stays zero
    // even then.
    if (table[1] == 0)
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    crc = ~crc;
    for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// PNG sizes and checksums are big-endian: 512 is written as 00 00 02 00.
void PutU32BE(std::vector<uint8_t>* out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// Appends length, type, data and CRC. The type must have four characters.
void PutChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data)
{
    PutU32BE(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because the CRC covers type and data but not the length.
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    PutU32BE(out, Crc32(out->data() + start, out->size() - start));
}

// An 8-bit RGB PNG whose image data is stored, not compressed: no zlib in the module.
std::vector<uint8_t> StoredPng(const std::vector<uint8_t>& rgb, int width, int height)
{
    // Each row is preceded by its filter byte, so a 512 x 256 picture gives 256 x 1537 = 393472
    // bytes, which go into seven stored blocks: six of 65535 and one of 262.
    std::vector<uint8_t> raw;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        raw.insert(raw.end(), rgb.begin() + y * rowBytes, rgb.begin() + (y + 1) * rowBytes);
    }
    // The zlib header: deflate with a 32 KB window. The two bytes read as one big-endian number
    // must be a multiple of 31, and 0x7801 is 31 x 991.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // The test for at == 0 lets empty data still produce one final block, which a deflate stream
    // needs.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        // The lowest bit marks the final block; the zero bits above it select the stored type and
        // pad to a whole byte.
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(length));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        // The length is repeated inverted, low byte first like the length itself: 262 gives 06 01
        // F9 FE.
        zlib.push_back(static_cast<uint8_t>(~length));
        zlib.push_back(static_cast<uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + length);
        at += length;
        if (last) break;
    }
    // Adler-32 of the data before it was split into blocks, filter bytes included. Reducing at
    // each byte keeps both sums far from overflowing 32 bits.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutU32BE(&zlib, b << 16 | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32BE(&header, static_cast<uint32_t>(width));
    PutU32BE(&header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(&png, "IHDR", header);
    PutChunk(&png, "IDAT", zlib);
    PutChunk(&png, "IEND", {});
    return png;
}

bool WriteFrame(const std::string& name, const std::vector<uint8_t>& rgb, bool ppm)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return false;
    bool written;
    if (ppm) {
        written = std::fprintf(file, "P6\n%d %d\n255\n", ScreenWidth, ScreenHeight) > 0 &&
                  std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    } else {
        const std::vector<uint8_t> png = StoredPng(rgb, ScreenWidth, ScreenHeight);
        written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    }
    // fclose comes first so that the file is closed even after a failed write; its own result
    // counts because buffered bytes may only reach the disk here.
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (ParseArguments(argc, argv, &options) != 0) return 2;
    if (options.help) {
        std::fputs(OptionTable().Help().c_str(), stdout);
        return 0;
    }

    // Must come before chdir below, after which a relative name would point into the demo's
    // folder.
    if (!FromHere(&options.out) || !FromHere(&options.mathLog)) {
        std::fprintf(stderr, "zebrender.js: cannot read the current folder: %s\n", std::strerror(errno));
        return 2;
    }
    if (!options.out.empty() && !MakeFolders(options.out)) {
        std::fprintf(stderr, "zebrender.js: cannot create the folder %s\n", options.out.c_str());
        return 1;
    }
    if (chdir(options.demo.c_str()) != 0) {
        std::fprintf(stderr, "zebrender.js: cannot enter %s: %s\n", options.demo.c_str(), std::strerror(errno));
        return 1;
    }

    std::unordered_set<MathCall, MathCallHash> mathCalls;
    if (!options.mathLog.empty()) MathCalls = &mathCalls;
    // Set-up calls are logged under frame -1, whichever frames are picked.
    MathFrame = -1;
    ZebMathLog = MathCalls != nullptr ? LogMathCall : nullptr;
    std::optional<ZEB_RenderProfile> profile;
    if (options.profile) profile.emplace();
    // As in zebrender --profile, the blur box's trace line is counted, not printed
    // each frame, so that the table stands alone.
    SetBoxBlurTraceCounted(options.profile);
    // One frame lasts one tick here, so the script is loaded for a period of one tick.
    if (WebOpenDemo(1.0 / TicksPerSecond, profile ? profile->Lines() : nullptr) != 0) return 1;
    WebLoadScript();
    WebStartDemo();
    if (profile) profile->LoadEnded();
    ZebMathLog = nullptr;
    std::vector<uint8_t> rgb(static_cast<size_t>(ScreenWidth) * ScreenHeight * 3);
    int64_t written = 0;
    const int64_t lastPick = options.picks.empty() ? -1 : options.picks.back();
    for (int64_t k = 0; options.frames < 0 || written < options.frames; ++k) {
        // Nothing after the last pick is needed. With picks 10 and 20, frames 0 to 20 are
        // rendered, two are written, and the loop ends at 21.
        if (lastPick >= 0 && k > lastPick) break;
        // The clock must be set before the render call, which draws the demo at this tick.
        WebClock.Set(static_cast<int32_t>(k));
        const bool picked = k >= options.fromTicks &&
                            (options.picks.empty() || std::binary_search(options.picks.begin(), options.picks.end(), k));
        MathFrame = k;
        // Unpicked frames are rendered without logging, so the log covers the set-up and the
        // picked frames.
        ZebMathLog = picked && MathCalls != nullptr ? LogMathCall : nullptr;
        if (profile) profile->FrameStarted();
        if (!WebRenderFrame()) break;
        if (profile) profile->FrameEnded(picked);
        ZebMathLog = nullptr;
        if (!picked) continue;
        // Counted even without --out, so --frames also limits a run that writes nothing.
        ++written;
        if (options.out.empty()) continue;
        char name[32];
        // Frame 1500 becomes 001500.png.
        std::snprintf(name, sizeof name, "%06lld.%s", static_cast<long long>(k), options.ppm ? "ppm" : "png");
        ScreenRgb(&rgb);
        if (!WriteFrame(options.out + name, rgb, options.ppm)) {
            std::fprintf(stderr, "zebrender.js: cannot write %s%s\n", options.out.c_str(), name);
            WebCloseDemo();
            return 1;
        }
    }
    // Printed before the demo is closed, because the table is made from the engine.
    if (profile) {
        if (CountedBoxBlurTraces() > 0)
            std::printf("%s (%lld times)\n", BoxBlurTraceLine, static_cast<long long>(CountedBoxBlurTraces()));
        profile->Print(stdout, *DemoEngine);
    }
    WebCloseDemo();
    if (MathCalls != nullptr && !WriteMathLog(options.mathLog)) {
        std::fprintf(stderr, "zebrender.js: cannot write %s\n", options.mathLog.c_str());
        return 1;
    }
    return 0;
}
