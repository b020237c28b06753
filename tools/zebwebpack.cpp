// zebwebpack: packs a demo folder for the web player (scripts/web.sh). It packs
// the files the demo uses, and only those: every file the demo's own check opens
// while it reads the demo as a run does (Engine.ini, the start picture, the
// soundtrack, the script and each file the script names). Every file is copied as
// it is but the JPEG pictures, which are decoded here by the player's own decoder
// and written, under their own names, as binary PPM files: the web module has no
// JPEG decoder, and its surfaces then equal the player's bit for bit. files.txt lists
// the files, one "size name" line each, for the page to fetch one by one; the same
// files also go, gzip-compressed, into one file beside the folder (OUT_DIR.pack),
// which the page fetches instead when it is there: a web site needs only one of the two.
//
// The demo is only read. Everything is written under fresh names beside OUT_DIR
// and renamed into place at the end; an OUT_DIR or OUT_DIR.pack that is already
// there is replaced only when it is an earlier pack, and a failure removes what
// this run made and nothing else.
#include "base/ZEB_Files.h"
#include "base/ZEB_Printable.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_SoundLevels.h"
#include "music/ZEB_Music.h"
#include "startup/ZEB_DemoCheck.h"
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <zlib.h> // through libpng, which the tools link

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage = "usage: zebwebpack DEMO_DIR OUT_DIR | --help | --version\n"
                              "\n"
                              "Checks the demo in DEMO_DIR (the folder with Engine.ini) and packs the files it\n"
                              "uses for the web player into OUT_DIR and OUT_DIR.pack: JPEG pictures decoded to\n"
                              "PPM under their own names, other files copied, and OUT_DIR/files.txt listing\n"
                              "them. A demo the check finds errors in is not packed. OUT_DIR must not be,\n"
                              "hold or lie inside DEMO_DIR; when it exists it must be an earlier pack, which is\n"
                              "replaced only once the new one is complete.\n";

// What a demo may use: the page fetches every file into memory.
constexpr size_t MaxFiles = 10000;
constexpr uintmax_t MaxTotalBytes = uintmax_t{1} << 30;
constexpr const char* PackHeader = "ZEBPACK 1\n";

// Every file the demo's check opens, through the one door of base/ZEB_Files.h: the
// first open of a name reads the file whole, once, and that copy is what the check
// reads then and at every later open of the name, and what is packed; a file
// rewritten during or after the check is packed as the check saw it.
class CheckedFiles : public ZEB_FileService {
public:
    std::FILE* Open(const char* path, ZEB_OpenFailure* failure) override
    {
        auto copy = copies.find(path);
        if (copy == copies.end()) {
            std::string bytes;
            if (!ReadOnce(path, &bytes, failure)) return nullptr;
            copy = copies.emplace(path, std::move(bytes)).first;
            order.push_back(path);
        }
        return OpenCopy(copy->second, failure);
    }

    // The names opened, in the order the check first opened them.
    const std::vector<std::string>& Names() const { return order; }
    const std::string& CopyOf(const std::string& name) const { return copies.at(name); }

private:
    bool ReadOnce(const char* path, std::string* bytes, ZEB_OpenFailure* failure)
    {
        std::FILE* file = OpenRegularFileForReading(path, failure);
        if (file == nullptr) return false;
        char chunk[65536];
        for (size_t got; total <= MaxTotalBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            bytes->append(chunk, got);
            total += got;
        }
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (total > MaxTotalBytes) {
            *failure = {ZEB_Unopened::Unreadable, "the demo's files come to more than the 1 GiB a pack may hold"};
            return false;
        }
        if (failed) *failure = {ZEB_Unopened::Unreadable, "cannot be read to its end"};
        return !failed;
    }

    // A file of its own for each open, so that two readers of one name keep their places.
    static std::FILE* OpenCopy(const std::string& bytes, ZEB_OpenFailure* failure)
    {
        const int fd = memfd_create("zebwebpack-copy", MFD_CLOEXEC);
        size_t written = 0;
        while (fd >= 0 && written < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        std::FILE* file = fd >= 0 && written == bytes.size() && lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "rb")
                                                                                            : nullptr;
        if (file == nullptr) {
            *failure = {ZEB_Unopened::Unreadable, std::string("cannot keep a copy: ") + std::strerror(errno)};
            if (fd >= 0) close(fd);
        }
        return file;
    }

    std::map<std::string, std::string> copies;
    std::vector<std::string> order;
    uintmax_t total = 0;
};

CheckedFiles checkedFiles;

// The band levels the check's script read, one record each (PackedLevelsRecord).
std::string computedLevels;

// The MP3 soundtrack, noting every band's levels it hands to the check.
class RecordingSoundtrack : public ZEB_Soundtrack {
public:
    void Choose(const ZEB_SoundtrackChoice& choice) override { mp3->Choose(choice); }
    void Start(int32_t fromTicks, bool seekable) override { mp3->Start(fromTicks, seekable); }
    void Stop() override { mp3->Stop(); }
    void Pause() override { mp3->Pause(); }
    void PlayFrom(int32_t ticks) override { mp3->PlayFrom(ticks); }
    double LengthSeconds() override { return mp3->LengthSeconds(); }
    std::string WhyNotPlayable() override { return mp3->WhyNotPlayable(); }
    std::string MonoSamples(const ZEB_SoundtrackChoice& choice,
                            std::shared_ptr<const std::vector<int16_t>>* samples) override
    {
        return mp3->MonoSamples(choice, samples);
    }
    std::string BandLevels(const ZEB_SoundtrackChoice& choice, const ZEB_SoundBand& band,
                           std::vector<float>* levels) override
    {
        std::string why = mp3->BandLevels(choice, band, levels);
        if (why.empty()) computedLevels += PackedLevelsRecord(band, *levels);
        return why;
    }

private:
    ZEB_Soundtrack* const mp3 = Mp3Soundtrack();
};

} // namespace

namespace {

int Fail(const std::string& why)
{
    // Names in it come from the command line and the demo folder.
    std::fprintf(stderr, "zebwebpack: %s\n", PrintableText(why).c_str());
    return 1;
}

// inner is outer or lies somewhere inside it; both absolute and normal.
bool Within(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue; // the empty last part of a path ending in '/'
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool HoldsControlCharacter(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// --- The check ----------------------------------------------------------------------

// Runs the demo's one check in this process (it reads the files relative to the
// demo, its loading errors kept as problems), its problems on standard output as
// "zebrender --check" lists them, every file it reads kept by checkedFiles, the
// band levels its script read in *levels. Empty; or, when it found errors, why
// the demo is not packed.
std::string CheckDemo(const fs::path& demo, std::string* levels)
{
    static RecordingSoundtrack soundtrack;
    InstallServices({.soundtrack = &soundtrack, .workerThreads = 1, .files = &checkedFiles});
    const ZEB_DemoCheck check = CheckDemoFolder(demo.string());
    WriteCheckReport(check.problems, stdout);
    *levels = std::move(computedLevels);
    if (!levels->empty()) levels->insert(0, PackedLevelsHeader);
    if (static_cast<long long>(levels->size()) > MaxPackedLevelsBytes)
        return "the script reads more sound bands than a pack may carry (64 of the longest sound)";
    if (check.errors > 0)
        return "the check found " + std::to_string(check.errors) + " error" + (check.errors == 1 ? "" : "s") + " in " +
               demo.string() + " (listed above): nothing packed";
    if (check.warnings > 0)
        std::fprintf(stderr, "zebwebpack: %d warning%s (listed above); the demo is packed as it is\n", check.warnings,
                     check.warnings == 1 ? "" : "s");
    return "";
}

// --- What to pack ----------------------------------------------------------------

struct PackedFile {
    std::string name;   // relative to the demo folder, as the page asks for it
    std::string opened; // the name the check opened it by
};

// The files of names, each once, sorted by name; or why one of them cannot go on
// the web: a control character in its name, a place outside the demo folder (by
// its name or through a link), a file that is not a regular one.
std::string SelectFiles(const fs::path& demo, const std::vector<std::string>& names, std::vector<PackedFile>* files)
{
    std::set<std::string> seen;
    for (const std::string& opened : names) {
        if (HoldsControlCharacter(opened))
            return "the file name \"" + PrintableText(opened) +
                   "\" holds a control character, which the web page's list "
                   "cannot hold: rename the file and its mention";
        const fs::path name = fs::path(opened).lexically_normal();
        if (name.is_absolute() || name.empty() || *name.begin() == "..")
            return opened + " lies outside the demo folder, where the web page cannot fetch it";
        if (!seen.insert(name.generic_string()).second) continue;
        std::error_code error;
        const fs::path source = fs::canonical(demo / name, error);
        if (error) return "cannot read " + (demo / name).string() + ": " + error.message();
        if (!Within(source, demo)) return opened + " is a link to " + source.string() + ", outside the demo folder";
        if (!fs::is_regular_file(source, error)) return opened + " is not a regular file";
        files->push_back({name.generic_string(), opened});
    }
    if (files->size() > MaxFiles)
        return "the demo uses " + std::to_string(files->size()) + " files, more than the " + std::to_string(MaxFiles) +
               " a pack may hold";
    std::sort(files->begin(), files->end(), [](const PackedFile& a, const PackedFile& b) { return a.name < b.name; });
    return "";
}

// --- Writing ---------------------------------------------------------------------

// Writes size bytes to a new file; empty, or why not.
std::string WriteNewFile(const fs::path& to, const char* bytes, size_t size)
{
    std::FILE* file = std::fopen(to.c_str(), "wbx");
    if (file == nullptr) return WhyNotWritten(errno);
    int error = 0;
    if (size > 0 && std::fwrite(bytes, 1, size, file) != size) error = errno;
    if (std::fflush(file) != 0 && error == 0) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    return error == 0 ? "" : WhyNotWritten(error != 0 ? error : EIO);
}

bool IsJpeg(const std::string& bytes)
{
    return bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
}

bool ReadWhole(const fs::path& from, std::string* bytes)
{
    std::ifstream input(from, std::ios::binary);
    if (!input) return false;
    bytes->assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    return !input.bad();
}

// One file of the demo into the packed folder: a JPEG as the player decodes it, in
// binary PPM, anything else as it is. Its packed size added to *total; empty, or why not.
std::string PackFile(const PackedFile& file, const fs::path& demo, const fs::path& to, uintmax_t* total)
{
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (error) return "cannot create " + to.parent_path().string() + ": " + WhyNotWritten(error.value());
    const std::string& checked = checkedFiles.CopyOf(file.opened);
    std::string bytes;
    if (IsJpeg(checked)) {
        // Decoded from the copy the check read, through the same door.
        int width = 0, height = 0;
        unsigned char* rgb = DecodeJpegFile(file.opened.c_str(), &width, &height);
        if (rgb == nullptr) return "cannot decode " + (demo / file.name).string();
        bytes = "P6\n" + std::to_string(width) + ' ' + std::to_string(height) + "\n255\n";
        bytes.append(reinterpret_cast<const char*>(rgb), static_cast<size_t>(width) * height * 3);
        delete[] rgb;
    } else {
        if (*total + checked.size() > MaxTotalBytes) return "the demo packs to more than 1 GiB";
        bytes = checked;
    }
    *total += bytes.size();
    if (*total > MaxTotalBytes) return "the demo packs to more than 1 GiB";
    const std::string why = WriteNewFile(to, bytes.data(), bytes.size());
    return why.empty() ? "" : "cannot write " + to.string() + ": " + why;
}

// The pack: "ZEBPACK 1\n", then per file a "size name\n" line and its bytes,
// compressed as one gzip stream. Empty, or why it could not be written.
std::string WritePack(const fs::path& folder, const std::vector<std::string>& listing, const fs::path& pack)
{
    const int fd = open(pack.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return WhyNotWritten(errno);
    gzFile output = gzdopen(fd, "wb9");
    if (output == nullptr) {
        close(fd);
        return "cannot start the compression";
    }
    int error = 0;
    const auto put = [&](const char* bytes, size_t size) {
        if (error != 0 || size == 0) return;
        errno = 0;
        if (gzwrite(output, bytes, static_cast<unsigned>(size)) != static_cast<int>(size))
            error = errno != 0 ? errno : EIO;
    };
    put(PackHeader, std::strlen(PackHeader));
    std::string bytes;
    for (size_t i = 0; error == 0 && i < listing.size(); ++i) {
        const std::string& line = listing[i];
        const size_t space = line.find(' ');
        if (!ReadWhole(folder / line.substr(space + 1), &bytes) ||
            std::to_string(bytes.size()) != line.substr(0, space))
            error = EIO;
        const std::string header = line + "\n";
        put(header.data(), header.size());
        put(bytes.data(), bytes.size());
    }
    errno = 0;
    if (gzclose(output) != Z_OK && error == 0) error = errno != 0 ? errno : EIO;
    return error == 0 ? "" : WhyNotWritten(error);
}

// --- The output's place ------------------------------------------------------------

// The names of an earlier pack's files.txt, or false when folder is no earlier pack:
// a real folder (no link) holding files.txt and only the files it lists.
bool IsEarlierPack(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) return false;
    std::ifstream list(folder / "files.txt", std::ios::binary);
    if (!list) return false;
    std::set<std::string> listed = {"files.txt"};
    for (std::string line; std::getline(list, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) return false;
        listed.insert(line.substr(space + 1));
    }
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::file_status status = entry->symlink_status(error);
        if (error) return false;
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) return false;
        if (listed.count(entry->path().lexically_relative(folder).generic_string()) == 0) return false;
    }
    return !error;
}

// A regular file that starts as a pack starts.
bool IsEarlierPackFile(const fs::path& file)
{
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error))) return false;
    gzFile input = gzopen(file.c_str(), "rb");
    if (input == nullptr) return false;
    char head[16] = {};
    const int got = gzread(input, head, static_cast<unsigned>(std::strlen(PackHeader)));
    gzclose(input);
    return got == static_cast<int>(std::strlen(PackHeader)) &&
           std::memcmp(head, PackHeader, std::strlen(PackHeader)) == 0;
}

// Why out (absolute, normal) cannot take the pack of demo (canonical), or empty.
std::string OutputProblem(const fs::path& out, const fs::path& pack, const fs::path& demo)
{
    std::error_code error;
    for (const fs::path& target : {out, pack}) {
        const fs::path real = fs::weakly_canonical(target, error);
        if (error) return "cannot resolve " + target.string() + ": " + error.message();
        if (real == demo) return target.string() + " is the demo folder itself";
        if (Within(real, demo)) return target.string() + " lies inside the demo folder " + demo.string();
        if (Within(demo, real)) return target.string() + " holds the demo folder " + demo.string();
    }
    if (!fs::is_directory(out.parent_path(), error))
        return "cannot pack into " + out.string() + ": its folder " + out.parent_path().string() + " does not exist";
    if (fs::exists(fs::symlink_status(out, error)) && !IsEarlierPack(out))
        return out.string() + " is there and is not an earlier pack (it holds files its files.txt does not list): "
                              "nothing of it is replaced";
    if (fs::exists(fs::symlink_status(pack, error)) && !IsEarlierPackFile(pack))
        return pack.string() + " is there and is not an earlier pack: it is not replaced";
    return "";
}

// What this run made, removed at the end unless it was moved into place.
struct MadeHere {
    fs::path folder, pack;
    ~MadeHere()
    {
        std::error_code error;
        if (!folder.empty()) fs::remove_all(folder, error);
        if (!pack.empty()) fs::remove(pack, error);
    }
};

// A fresh name beside target for this run's work ("demo.partial-a1B2c3"). mkdtemp
// makes it private; it is given the permissions of any folder made here, since it
// becomes the pack that a web server, often another user, must read.
fs::path FreshFolder(const fs::path& target)
{
    std::string name = target.string() + ".partial-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) return fs::path();
    const mode_t mask = umask(0);
    umask(mask);
    chmod(name.c_str(), 0777 & ~mask);
    return fs::path(name);
}

// Puts the finished folder in place of target: atomically exchanged with an earlier
// pack, which is then removed. Empty, or why not (then target is as it was).
std::string MoveIntoPlace(const fs::path& finished, const fs::path& target, MadeHere* made)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(target, error))) {
        if (std::rename(finished.c_str(), target.c_str()) != 0) return WhyNotWritten(errno);
        made->folder.clear();
        return "";
    }
    // The earlier pack then has the fresh name, and goes when made does.
    if (renameat2(AT_FDCWD, finished.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) return "";
    if (errno != EINVAL && errno != ENOSYS) return WhyNotWritten(errno);
    // A file system without the exchange: the earlier pack moves aside onto an
    // empty folder of a fresh name, and back when the new one cannot take its place.
    const fs::path aside = FreshFolder(target);
    if (aside.empty() || std::rename(target.c_str(), aside.c_str()) != 0) {
        const int why = errno;
        if (!aside.empty()) fs::remove(aside, error);
        return WhyNotWritten(why);
    }
    if (std::rename(finished.c_str(), target.c_str()) != 0) {
        const int why = errno;
        std::rename(aside.c_str(), target.c_str());
        return WhyNotWritten(why);
    }
    made->folder = aside;
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("zebwebpack 1.0");
        return 0;
    }
    if (argc != 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::error_code error;
    if (!fs::is_regular_file(fs::path(argv[1]) / "Engine.ini", error))
        return Fail(std::string(argv[1]) + " holds no Engine.ini");
    const fs::path demo = fs::canonical(argv[1], error);
    if (error) return Fail(std::string("cannot resolve ") + argv[1] + ": " + error.message());
    fs::path out = fs::absolute(argv[2], error).lexically_normal();
    if (error) return Fail(std::string("cannot resolve ") + argv[2] + ": " + error.message());
    if (!out.has_filename()) out = out.parent_path();
    fs::path pack = out;
    pack += ".pack";
    if (const std::string problem = OutputProblem(out, pack, demo); !problem.empty()) return Fail(problem);

    std::string levels;
    if (const std::string problem = CheckDemo(demo, &levels); !problem.empty()) return Fail(problem);
    std::vector<PackedFile> files;
    if (const std::string problem = SelectFiles(demo, checkedFiles.Names(), &files); !problem.empty())
        return Fail(problem);
    for (const PackedFile& file : files)
        if (!levels.empty() && file.name == PackedLevelsName)
            return Fail("the demo uses a file named " + file.name + ", the name of the pack's sound levels: rename it");

    MadeHere made;
    made.folder = FreshFolder(out);
    if (made.folder.empty()) return Fail("cannot create a folder beside " + out.string() + ": " + WhyNotWritten(errno));
    std::vector<std::string> listing;
    uintmax_t total = 0;
    for (const PackedFile& file : files) {
        const fs::path target = made.folder / file.name;
        if (const std::string problem = PackFile(file, demo, target, &total); !problem.empty()) return Fail(problem);
        listing.push_back(std::to_string(fs::file_size(target, error)) + " " + file.name);
    }
    if (!levels.empty()) {
        if (const std::string why = WriteNewFile(made.folder / PackedLevelsName, levels.data(), levels.size());
            !why.empty())
            return Fail("cannot write " + (made.folder / PackedLevelsName).string() + ": " + why);
        listing.push_back(std::to_string(levels.size()) + " " + PackedLevelsName);
        total += levels.size();
    }
    std::string list;
    for (const std::string& line : listing) list += line + '\n';
    if (const std::string why = WriteNewFile(made.folder / "files.txt", list.data(), list.size()); !why.empty())
        return Fail("cannot write " + (made.folder / "files.txt").string() + ": " + why);

    made.pack = made.folder;
    made.pack += ".pack";
    if (const std::string why = WritePack(made.folder, listing, made.pack); !why.empty())
        return Fail("cannot write " + made.pack.string() + ": " + why);

    const fs::path finishedPack = made.pack;
    if (const std::string why = MoveIntoPlace(made.folder, out, &made); !why.empty())
        return Fail("cannot move the packed demo to " + out.string() + ": " + why);
    if (std::rename(finishedPack.c_str(), pack.c_str()) != 0)
        return Fail("cannot move the pack to " + pack.string() + ": " + WhyNotWritten(errno) + " (" + out.string() +
                    " is packed)");
    made.pack.clear();
    std::printf("zebwebpack: %zu files, %ju bytes in %s; %ju bytes in %s\n", listing.size(), total,
                PrintableText(out.string()).c_str(), static_cast<uintmax_t>(fs::file_size(pack, error)),
                PrintableText(pack.string()).c_str());
    return 0;
}
