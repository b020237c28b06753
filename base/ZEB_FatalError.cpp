// FatalError: the message on standard output, then exit through the handlers.
#include "base/ZEB_FatalError.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace {
// Each thread's own: a load beside the running engine keeps its places apart.
thread_local ZEB_ErrorPlace* currentPlace = nullptr;
thread_local std::string lastReason;
thread_local int captures = 0;
thread_local std::string lastFatalMessage;
thread_local ZEB_LoadAttempt* currentAttempt = nullptr;

std::string Formatted(const char* format, va_list args)
{
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}
} // namespace

// One line of diagnostic: to the attempt that keeps them, or standard error.
void SayDiagnostic(const std::string& line)
{
    if (currentAttempt != nullptr && currentAttempt->reasons != nullptr) {
        currentAttempt->reasons->push_back(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void SayOnStandardOutput(const char* text)
{
    if (currentAttempt != nullptr && currentAttempt->reasons != nullptr) {
        currentAttempt->printed += text;
        return;
    }
    std::fputs(text, stdout);
}

// The place of a failed load, once: after its reason, or with the message itself.
void SayFailurePlace(const char* message)
{
    if (currentPlace != nullptr && !currentPlace->reported) SayDiagnostic(currentPlace->place + ": " + message);
    // Said once: an outer caller that stops on it adds nothing.
    for (ZEB_ErrorPlace* place = currentPlace; place != nullptr; place = place->outer) place->reported = true;
}

ZEB_LoadAttempt::ZEB_LoadAttempt(std::vector<std::string>* reasons) : outer(currentAttempt), reasons(reasons)
{
    currentAttempt = this;
}

ZEB_LoadAttempt::~ZEB_LoadAttempt()
{
    currentAttempt = outer;
}

void LoadFailedWith(int status, const std::string& out)
{
    ZEB_LoadAttempt* attempt = currentAttempt;
    if (attempt == nullptr) {
        std::fputs(out.c_str(), stdout);
        EndProgram(status);
    }
    if (attempt->failed) return;
    attempt->failed = true;
    attempt->error = {out, status};
}

void LoadError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Formatted(format, args);
    va_end(args);
    if (LoadFailing()) return;
    SayFailurePlace(message.c_str());
    lastFatalMessage = message;
    LoadFailedWith(1, "Error:" + message + "\n");
}

bool LoadFailing()
{
    return currentAttempt != nullptr && currentAttempt->Failed();
}

void EndWithLoadError(const ZEB_LoadError& error)
{
    std::fputs(error.out.c_str(), stdout);
    EndProgram(error.status);
}

const std::string& LastFatalMessage()
{
    return lastFatalMessage;
}

ZEB_ReasonCapture::ZEB_ReasonCapture()
{
    ++captures;
}

ZEB_ReasonCapture::~ZEB_ReasonCapture()
{
    --captures;
}

ZEB_ErrorPlace::ZEB_ErrorPlace(std::string place) : outer(currentPlace), place(std::move(place))
{
    currentPlace = this;
}

ZEB_ErrorPlace::~ZEB_ErrorPlace()
{
    currentPlace = outer;
}

void ReportReason(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string reason = Formatted(format, args);
    va_end(args);
    lastReason = reason;
    if (captures > 0) return;
    // The reason explains the failure at every place the load is inside.
    for (ZEB_ErrorPlace* place = currentPlace; place != nullptr; place = place->outer) place->reported = true;
    SayDiagnostic(currentPlace != nullptr ? currentPlace->place + ": " + reason : reason);
}

const std::string& LastReason()
{
    return lastReason;
}

void FatalError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Formatted(format, args);
    va_end(args);
    SayFailurePlace(message.c_str());
    lastFatalMessage = message;
    std::printf("Error:%s\n", message.c_str());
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
