// FatalError: the message on standard output, then exit through the handlers.
#include "base/ZEB_FatalError.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

void FatalError(const char* format, ...)
{
    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::printf("Error:%s\n", message);
    // Status 1, not 0: a fatal error is a failed run.
    EndProgram(1);
}

namespace {
ZEB_EndHook endHook = nullptr;
} // namespace

void SetEndHook(ZEB_EndHook hook)
{
    endHook = hook;
}

void EndProgram(int status)
{
    std::fflush(stdout);
    if (endHook != nullptr) endHook(status);
    std::exit(status);
}

namespace {
void AllocationFailed()
{
    // Uninstalled first, so that a failure inside the exit handlers cannot loop back here.
    std::set_new_handler(nullptr);
    std::fputs("out of memory: an allocation failed; the limits in docs/scripting.md keep a demo well below this\n",
               stderr);
    FatalError("plus assez de mémoire (out of memory)");
}
} // namespace

void InstallAllocationFailureHandler()
{
    std::set_new_handler(AllocationFailed);
}
