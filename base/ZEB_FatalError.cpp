// FatalError: the message on standard output, then exit through the handlers.
#include "base/ZEB_FatalError.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void FatalError(const char* format, ...)
{
    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::printf("Error:%s\n", message);
    std::fflush(stdout);
    // Status 1, not 0: a fatal error is a failed run.
    std::exit(1);
}
