// zebkeys: a demo's keys as a sync editor's project, and back. "export" writes
// the project an editor opens (one track per ZEB_FnctKeys function, by name, with
// its keys file's keys); "import" writes each track of a project the editor saved
// back into the keys file of the function of its name, comments kept where their
// keys stay.
#include "base/ZEB_Clock.h"
#include "base/ZEB_Files.h"
#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"
#include "music/ZEB_Music.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_DemoSettings.h"
#include "startup/ZEB_SyncProject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns a demo's key tracks into one project file, or puts an edited project's tracks back into
// the keys files. The command line picks one direction; both open the demo first and gather its
// keys functions grouped by name. Exporting takes one function's keys for each name and writes a
// single file. Importing parses the whole project before it opens the demo, plans the new content
// of the files in memory, and only then writes. Installing the services, opening the demo, using
// its functions and closing it have to happen in that order.
constexpr const char* Usage = "usage: zebkeys export DEMO_DIR OUT.rocket\n"
                              "       zebkeys import FILE.rocket DEMO_DIR\n"
                              "       zebkeys --help | --version\n";

// Starts with a newline because it is printed straight after Usage. A bad command line gets Usage
// alone, on stderr.
constexpr const char* Help = "\n"
                             "export writes the project file a sync editor opens: one track per ZEB_FnctKeys\n"
                             "function of the demo's script, by the function's name, with the keys of its keys\n"
                             "file, and the demo's length in rows (a row lasts 7.5 / BPM seconds).\n"
                             "\n"
                             "import reads a project the editor saved (<sync> with <tracks>, or <rootElement>\n"
                             "with <tracks> and <group>s) and replaces, each in one step, the keys file of every\n"
                             "track named after a ZEB_FnctKeys function, keeping the file's comments and blank\n"
                             "lines where their keys stay. A track that no function names is listed and left;\n"
                             "an empty track never empties a file. A malformed project writes nothing.\n"
                             "\n"
                             "Exit status: 0 done, 1 a demo or project that does not read or a file not\n"
                             "written, 2 a bad command line.\n";

// Always returns 1, so a caller can report and leave in one statement.
int Fail(const std::string& why)
{
    std::fprintf(stderr, "zebkeys: %s\n", why.c_str());
    return 1;
}

// One name and the functions that share it. KeysTracks adds a function as soon as it makes an
// entry, so functions[0] always exists. The pointers are borrowed: nothing here frees them, and
// both callers finish with them before CloseDemo.
struct KeysTrack {
    std::string name;
    std::vector<ZEB_FnctKeys*> functions;
};

// The script's keys functions by name, in declaration order.
std::vector<KeysTrack> KeysTracks()
{
    std::vector<KeysTrack> tracks;
    for (int i = 0; i < DemoEngine->FunctionCount(); ++i) {
        auto* keys = dynamic_cast<ZEB_FnctKeys*>(DemoEngine->Function(i));
        if (keys == nullptr) continue;
        const std::string name = DemoEngine->FunctionName(i);
        // A linear search keeps the order of first appearance, which a map sorted by name would
        // lose. Functions named A, B, A give two entries: A with the first and third, B with the
        // second.
        auto found = tracks.begin();
        while (found != tracks.end() && found->name != name) ++found;
        if (found == tracks.end()) found = tracks.insert(tracks.end(), {name, {}});
        found->functions.push_back(keys);
    }
    return tracks;
}

// Opens the demo in folder (entered): 0, else the exit status.
int Open(const std::string& folder, ZEB_VirtualClock* clock)
{
    // The services are installed before OpenDemo runs. The clock is passed by pointer and belongs
    // to the caller, whose own frame keeps it alive after this function returns.
    ZEB_Services services;
    services.clock = clock;
    services.soundtrack = Mp3Soundtrack();
    InstallServices(services);
    ZEB_DemoOpening opening;
    opening.folder = folder;
    opening.framePeriodSeconds = 1.0 / TicksPerSecond;
    ZEB_CheckProblem problem;
    if (OpenDemo(opening, &problem) != 0) return Fail(FormatProblem(problem));
    return 0;
}

// The row count is the length times BPM / 7.5, rounded down, plus one because rows count from 0:
// 60 seconds at 120 BPM give 960 + 1 = 961 rows.
int Export(const std::string& folder, const fs::path& out)
{
    ZEB_VirtualClock clock;
    if (const int failed = Open(folder, &clock); failed != 0) return failed;
    std::vector<ZEB_ProjectTrack> tracks;
    size_t keys = 0;
    for (const KeysTrack& track : KeysTracks()) {
        // Functions that share a name export as one track, with the keys of the first. The 0
        // stands where an imported track has its line in the project.
        tracks.push_back({track.name, track.functions[0]->Track(), 0});
        keys += track.functions[0]->Track().Keys().size();
    }
    // Every row the demo shows, its last frame's included.
    const int64_t rows = static_cast<int64_t>(std::floor(DemoSeconds() * DemoSettings().soundtrack.tempo / 7.5)) + 1;
    // The result is kept until after CloseDemo, so the demo is closed whether or not the write
    // succeeded.
    const std::string why = ReplaceFile(out.string(), SyncProjectText(rows, tracks));
    CloseDemo();
    if (!why.empty()) return Fail("cannot write " + out.string() + ": " + why);
    std::printf("zebkeys: wrote %s: %zu tracks, %zu keys, %lld rows\n", out.string().c_str(), tracks.size(), keys,
                static_cast<long long>(rows));
    return 0;
}

int Import(const fs::path& project, const std::string& folder)
{
    std::FILE* file = std::fopen(project.c_str(), "rb");
    if (file == nullptr) return Fail("cannot read " + project.string() + ": " + WhyNotOpened(project.c_str(), errno));
    const long long size = RegularFileSize(file);
    // Checked before the cast to size_t below, which would turn a negative size into a huge
    // allocation.
    if (size < 0 || size > MaxProjectBytes) {
        std::fclose(file);
        return Fail(project.string() + (size < 0
                                            ? std::string(": not a regular file")
                                            : " is over the limit of " + std::to_string(MaxProjectBytes) + " bytes"));
    }
    std::string text(static_cast<size_t>(size), '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    // A short read, as when the file shrank after it was measured, is refused rather than parsed
    // with trailing zero bytes.
    if (got != text.size()) return Fail("cannot read " + project.string());
    std::vector<ZEB_ProjectTrack> tracks;
    ZEB_KeysProblem problem;
    if (!ReadSyncProject(text, &tracks, &problem))
        return Fail(project.string() + ":" + std::to_string(problem.line) + ": " + problem.reason);

    ZEB_VirtualClock clock;
    if (const int failed = Open(folder, &clock); failed != 0) return failed;
    const std::vector<KeysTrack> functions = KeysTracks();
    // What each file becomes, decided before anything is written.
    struct Write {
        std::string file;
        std::string track;
        ZEB_KeyTrack keys;
    };
    // Holds at most one entry for each file name, since a file already planned is not added again.
    std::vector<Write> writes;
    std::vector<std::string> said;
    for (const ZEB_ProjectTrack& track : tracks) {
        const KeysTrack* named = nullptr;
        for (const KeysTrack& candidate : functions)
            if (candidate.name == track.name) named = &candidate;
        if (named == nullptr) {
            said.push_back("track \"" + track.name + "\" is not imported: no ZEB_FnctKeys function has its name");
            continue;
        }
        // One track can update several files, because functions of the same name may name
        // different ones.
        for (const ZEB_FnctKeys* function : named->functions) {
            const ZEB_KeyTrack& disk = function->Track();
            bool planned = false;
            for (const Write& write : writes) {
                if (write.file != function->fileName) continue;
                planned = true;
                // Two differently named tracks may share a file if both lead to the same text. The
                // comparison is of the merged results, not the raw keys, and a conflict returns
                // before any file is written.
                if (write.track != track.name && write.keys.Text() != disk.WithKeys(track.keys).Text())
                    return Fail(project.string() + ":" + std::to_string(track.line) + ": tracks \"" + write.track +
                                "\" and \"" + track.name + "\" both write " + function->fileName + ", with other keys");
            }
            if (planned) continue;
            // Skipped only when the file has keys to lose; an empty track for a file without keys
            // is still planned.
            if (track.keys.Keys().empty() && !disk.Keys().empty()) {
                said.push_back(function->fileName + " kept: track \"" + track.name + "\" is empty");
                continue;
            }
            writes.push_back({function->fileName, track.name, disk.WithKeys(track.keys)});
        }
    }
    // A failed write does not stop the others. The status stays 1 even if later files succeed, so
    // some files may be new and others old.
    int status = 0;
    for (const Write& write : writes) {
        std::string target;
        std::string why = ZEB_FnctKeys::WriteTarget(write.file, &target);
        // Save is tried only when WriteTarget gave a target.
        if (why.empty()) why = write.keys.Save(target);
        if (!why.empty()) {
            status = Fail("cannot write " + write.file + ": " + why);
            continue;
        }
        std::printf("zebkeys: wrote %s (%zu keys)\n", write.file.c_str(), write.keys.Keys().size());
    }
    for (const std::string& line : said) std::printf("zebkeys: %s\n", line.c_str());
    CloseDemo();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s%s", Usage, Help);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("zebkeys 1.0");
        return 0;
    }
    const bool exporting = argc == 4 && std::strcmp(argv[1], "export") == 0;
    const bool importing = argc == 4 && std::strcmp(argv[1], "import") == 0;
    if (!exporting && !importing) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // The demo's folder is entered to open it: the other path first as from here.
    std::error_code error;
    // Run from /work, "export demo out.rocket" writes /work/out.rocket, not /work/demo/out.rocket.
    // The demo's folder can stay as typed, since it is entered from the starting directory.
    const fs::path other = fs::absolute(exporting ? argv[3] : argv[2], error);
    if (error) return Fail(std::string("cannot resolve ") + (exporting ? argv[3] : argv[2]));
    return exporting ? Export(argv[2], other) : Import(other, argv[3]);
}
