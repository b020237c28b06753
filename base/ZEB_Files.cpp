// File sizes through fstat.
#include "base/ZEB_Files.h"

#include <sys/stat.h>

long long RegularFileSize(std::FILE* file)
{
    struct stat status;
    if (file == nullptr || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return static_cast<long long>(status.st_size);
}
