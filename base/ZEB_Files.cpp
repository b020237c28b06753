// File sizes through fstat; names that differ only in case through the folder's listing.
#include "base/ZEB_Files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

long long RegularFileSize(std::FILE* file)
{
    struct stat status;
    if (file == nullptr || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return static_cast<long long>(status.st_size);
}

std::string NameInOtherCase(const char* path)
{
    struct stat status;
    if (path[0] == '\0' || stat(path, &status) == 0) return "";
    const char* slash = std::strrchr(path, '/');
    const std::string folder = slash != nullptr ? std::string(path, static_cast<size_t>(slash - path + 1)) : "";
    const char* name = slash != nullptr ? slash + 1 : path;
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) return "";
    std::string found;
    while (const dirent* entry = readdir(listing)) {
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
    if (error != ENOENT) return std::strerror(error);
    const std::string other = NameInOtherCase(path);
    if (other.empty()) return "no such file";
    return "no such file (there is " + other + ": names are case-sensitive)";
}

std::string WhyNotReadable(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return "cannot be read: " + WhyNotOpened(path, errno);
    const long long size = RegularFileSize(file);
    std::fclose(file);
    return size < 0 ? "cannot be read: not a regular file" : "";
}

std::string WhyNotWritten(int error)
{
    if (error == ENOSPC || error == EDQUOT) return "no space left on the device";
    return std::strerror(error);
}
