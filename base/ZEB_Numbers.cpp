// The wrap-free integer reader.
#include "base/ZEB_Numbers.h"

#include <cerrno>
#include <cstdlib>

const char* ScanWholeNumber(const char* text, long long* value)
{
    if (text == nullptr) return nullptr;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10); // clamps and sets ERANGE when too large
    if (end == text) return nullptr;
    *value = number;
    return end;
}
