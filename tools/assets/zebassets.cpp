// zebassets: writes the example demo folder (Engine.ini, the script merged from the
// scene files, the start picture, every registered generator's media and the
// soundtrack), the same bytes on every run.
#include "tools/assets/ZEB_MediaRegistry.h"
#include "tools/assets/ZEB_MediaWriter.h"
#include "tools/assets/ZEB_SceneMerger.h"
#include "tools/assets/ZEB_SoundtrackSynth.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Math.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ZEB_SCENES_DIR
// A relative path, so it is looked up from the working directory. A definition from the build must
// be a quoted string literal, because Usage joins it to its neighbours at compile time.
#define ZEB_SCENES_DIR "tools/demo/scenes"
#endif

namespace {

// The demo's tempo: 120 beats per minute makes a pattern exactly 4 seconds.
constexpr int DemoTempo = 120;
// The example sets no Duration: it lasts the default length.
constexpr double DemoSeconds = DefaultDemoSeconds;

const char* const Usage = "usage: zebassets --out DIR [--scenes DIR] [--no-music]\n"
                          "Writes the example demo into DIR from the scene files (default " ZEB_SCENES_DIR ").\n"
                          "--no-music writes no soundtrack (Engine.ini then says Type 0).\n";

// The start picture: a dark violet field with a soft sun and horizon lines.
int WriteStartPicture(const std::string& fileName)
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Both distances are measured from the sun's centre at (256, 150), but dx is scaled by
            // 256 and dy by 128, so the glow is twice as wide as it is high. It is 1 at the centre
            // and about 0.0025 at the left edge of that row.
            const double dx = (x - 256) / 256.0, dy = (y - 150) / 128.0;
            const double glow = ZebExp(-6.0 * (dx * dx + dy * dy));
            // The integer division turns the squared depth below row 150 into steps, and even
            // steps are darkened to 0.6. Rows 151 to 154 give 0 (dark), 155 and 156 give 1 (full),
            // 157 gives 2 (dark): the lines narrow with depth.
            const double band = y > 150 && ((y - 150) * (y - 150) / 24) % 2 == 0 ? 0.6 : 1.0;
            // The factors keep each channel within a byte without clamping: red peaks at 40 + 215
            // = 255, green at 160, and blue stays below 60 + 40 + 63 = 163.
            const int red = static_cast<int>((40 + 215 * glow) * band);
            const int green = static_cast<int>((10 + 150 * glow * glow) * band);
            const int blue = static_cast<int>((60 + 40 * (1.0 - glow) + y / 4) * band);
            picture.Set(x, y, PackRgb(red, green, blue));
        }
    }
    return WriteJpegPicture(fileName, picture);
}

int WriteText(const std::string& fileName, const std::string& text)
{
    std::ofstream out(fileName, std::ios::binary);
    out << text;
    // Closed before the test because buffered text may reach the disk only now. A failed open or
    // write also leaves the stream in error, so one test covers all three.
    out.close();
    if (!out) {
        std::fprintf(stderr, "zebassets: cannot write %s\n", fileName.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// Returns 2 for a bad command line and 1 when a step fails. The first failure ends the run, so
// later files are not written.
int main(int argc, char** argv)
{
    std::string out, scenes = ZEB_SCENES_DIR;
    bool music = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--out" && i + 1 < argc) {
            // Steps over the value so the loop does not take it for an option. An --out with
            // nothing after it fails the bounds test and is reported as an unknown argument.
            out = argv[++i];
        } else if (arg == "--scenes" && i + 1 < argc) {
            scenes = argv[++i];
        } else if (arg == "--no-music") {
            music = false;
        } else {
            std::fprintf(stderr, "zebassets: unknown argument %s\n%s", arg.c_str(), Usage);
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Creates the last folder of the path only, so its parent must exist. A folder that is already
    // there is reused.
    if (mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "zebassets: cannot create %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }

    ZEB_MergedScript script;
    // Merged before any file is written, since the later steps need its picture names, text and
    // scene starts.
    if (MergeScenes(ListSceneFiles(scenes), DemoTempo, DemoSeconds, &script) != 0) return 1;
    // Notes are only warnings: they do not change the exit status.
    for (const std::string& note : script.notes) std::fprintf(stderr, "zebassets: warning: %s\n", note.c_str());

    if (WriteStartPicture(out + "/Start.jpg") != 0) return 1;
    if (MakeAllMedia(out) != 0) return 1;
    // Has to follow both picture-writing steps, as the names are looked up in the output folder.
    for (const std::string& picture : script.pictures) {
        if (access((out + "/" + picture).c_str(), R_OK) != 0) {
            std::fprintf(stderr, "zebassets: the script loads %s, which no media generator wrote\n",
                         picture.c_str());
            return 1;
        }
    }
    if (WriteText(out + "/Demo.txt", script.text) != 0) return 1;
    // Takes the same tempo and length as the merge, so that the music's scene changes meet the
    // script's: a scene starting at pattern 3 begins at 12 seconds. With --no-music the call is
    // skipped and lame is not needed.
    if (music && WriteSoundtrack(out + "/Soundtrack.mp3", out + "/.soundtrack-key", DemoTempo, DemoSeconds,
                              script.sceneStarts, script.sceneCalm) != 0)
        return 1;

    // Written last: its presence (and date) says the folder is complete.
    const std::string ini = "[OPTIONS]\n"
                            "StartImage = Start.jpg\n"
                            "\n"
                            "[ZEB_SCRIPT]\n"
                            "FileName = Demo.txt\n"
                            "\n"
                            "[ZEB_ZIK]\n"
                            "Type = " + std::string(music ? "1" : "0") + "\n"
                            "FileName = Soundtrack.mp3\n"
                            "BPM = " + std::to_string(DemoTempo) + "\n";
    // With --no-music only Type changes; the soundtrack's name and the BPM are still written.
    return WriteText(out + "/Engine.ini", ini);
}
