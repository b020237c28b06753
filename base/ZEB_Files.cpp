// File sizes through fstat; names that differ only in case through the folder's
// listing; files replaced through a rename.
#include "base/ZEB_Files.h"

#include "base/ZEB_Services.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

long long RegularFileSize(std::FILE* file)
{
    // The null test comes first because fileno must not be given a null stream. A size is taken
    // only once fstat has succeeded and the mode says regular file.
    struct stat status;
    if (file == nullptr || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return static_cast<long long>(status.st_size);
}

std::string NameInOtherCase(const char* path)
{
    struct stat status;
    if (path[0] == '\0' || stat(path, &status) == 0) return "";
    const char* slash = std::strrchr(path, '/');
    // The folder keeps its trailing slash, so that an entry's name can be appended directly:
    // "data/demo.txt" splits into "data/" and "demo.txt". Without a slash it stays empty; the
    // listing is then of "." but the result carries no "./".
    const std::string folder = slash != nullptr ? std::string(path, static_cast<size_t>(slash - path + 1)) : "";
    const char* name = slash != nullptr ? slash + 1 : path;
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) return "";
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        // The exact name is passed over because it can be listed although stat failed, as with a
        // link whose target is gone. With several candidates, the first in readdir's order wins.
        if (strcasecmp(entry->d_name, name) == 0 && std::strcmp(entry->d_name, name) != 0) {
            found = folder + entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

std::string WhyNotOpened(const char* path, int error)
{
    // Only a missing file is worth the folder search; other errors go straight to the system's
    // text.
    if (error != ENOENT) return std::strerror(error);
    const std::string other = NameInOtherCase(path);
    if (other.empty()) return "no such file";
    return "no such file (there is " + other + ": names are case-sensitive)";
}

std::FILE* OpenRegularFileForReading(const char* path, ZEB_OpenFailure* failure)
{
    // Both helpers fill *failure and return null, so each refusal below is a single return. On
    // success *failure is left untouched.
    const auto unreadable = [&](int error) -> std::FILE* {
        *failure = {ZEB_Unopened::Unreadable, WhyNotOpened(path, error)};
        return nullptr;
    };
    const auto notRegular = [&]() -> std::FILE* {
        *failure = {ZEB_Unopened::NotRegular, "not a regular file"};
        return nullptr;
    };
    struct stat status;
    if (stat(path, &status) != 0) return unreadable(errno);
    if (!S_ISREG(status.st_mode)) return notRegular();
    // Without waiting, should a FIFO have taken the file's place since; what
    // opened is looked at again.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return unreadable(errno);
    // O_NONBLOCK served only the open. It is cleared here, with the other status flags kept,
    // before the stream is handed out.
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return notRegular();
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        // errno is saved first, since close may overwrite it.
        const int error = errno;
        close(fd);
        return unreadable(error);
    }
    // The stream now owns fd: the caller's fclose closes both.
    return file;
}

std::FILE* OpenDemoFile(const char* path, ZEB_OpenFailure* failure)
{
    if (ZEB_FileService* files = Services().files) return files->Open(path, failure);
    return OpenRegularFileForReading(path, failure);
}

std::string WhyNotReadable(const char* path)
{
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(path, &failure);
    if (file == nullptr) return "cannot be read: " + failure.why;
    std::fclose(file);
    return "";
}

std::string WhyNotWritten(int error)
{
    if (error == ENOSPC || error == EDQUOT) return "no space left on the device";
    return std::strerror(error);
}

namespace {
// True when the file at path holds exactly bytes.
bool Holds(const std::string& path, std::string_view bytes)
{
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(path.c_str(), &failure);
    if (file == nullptr) return false;
    std::string held;
    char chunk[65536];
    // Reading stops as soon as more than the expected bytes are held, so a file that has grown
    // large is not read whole: against 10 expected bytes, one full chunk settles it.
    size_t got;
    while (held.size() <= bytes.size() && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) held.append(chunk, got);
    // fread returns 0 at the end and on an error alike; ferror tells them apart, and must be asked
    // before fclose ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed && held == bytes;
}

// ReplaceFile, and when holding is given, ReplaceFileHolding.
std::string Replace(const std::string& path, std::string_view bytes, const std::string_view* holding, bool* changed)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // mkstemp overwrites the six X's in place, so partName afterwards names the file actually
    // created. Being in path's own folder, it can normally be renamed over path without crossing
    // file systems.
    std::string partName = folder + "." + name + ".XXXXXX";
    const int fd = mkstemp(partName.data());
    if (fd < 0) return "cannot write beside it: " + std::string(std::strerror(errno));
    // mkstemp makes the file private; the new one keeps the old one's permissions.
    struct stat status;
    const mode_t mode = stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0644;
    std::string why;
    size_t written = 0;
    while (why.empty() && written < bytes.size()) {
        // write may take fewer bytes than asked: if 6 of 10 are taken, the next call starts at
        // byte 6 with 4 left. A result of 0 is reported as EIO, which keeps the loop from
        // spinning.
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            why = "cannot write: " + WhyNotWritten(n < 0 ? errno : EIO);
        else written += static_cast<size_t>(n);
    }
    if (why.empty() && fchmod(fd, mode) != 0) why = std::string("cannot set its permissions: ") + std::strerror(errno);
    // The data is flushed before the rename, lest a crash leave path naming a file whose contents
    // never reached the disk.
    if (why.empty() && fsync(fd) != 0) why = "cannot write: " + WhyNotWritten(errno);
    // close stands first in the condition so that it runs even after an earlier failure, whose
    // reason is kept.
    if (close(fd) != 0 && why.empty()) why = "cannot write: " + WhyNotWritten(errno);
    // A path that can no longer be opened or read also counts as changed.
    if (why.empty() && holding != nullptr && !Holds(path, *holding)) {
        *changed = true;
        why = "it changed on disk meanwhile";
    }
    if (why.empty() && std::rename(partName.c_str(), path.c_str()) != 0)
        why = std::string("cannot replace it: ") + std::strerror(errno);
    // After a successful rename the hidden name is gone, so only failures have something to
    // remove.
    if (!why.empty()) unlink(partName.c_str());
    return why;
}
} // namespace

std::string ReplaceFile(const std::string& path, std::string_view bytes)
{
    // changed may be null here because Replace writes through it only when holding is given.
    return Replace(path, bytes, nullptr, nullptr);
}

std::string ReplaceFileHolding(const std::string& path, std::string_view bytes, std::string_view holding, bool* changed)
{
    *changed = false;
    return Replace(path, bytes, &holding, changed);
}
