// The one way the program gives up: prints "Error:<message>" on standard output,
// runs the exit handlers (so the engine, the screen surface and the display are
// released) and ends the process with status 1.
#pragma once

#include <string>

[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The last guard against hostile input: an allocation that fails anywhere (new,
// the standard containers) ends the program through FatalError instead of an
// uncaught std::bad_alloc and SIGABRT. Both programs install it first thing.
void InstallAllocationFailureHandler();

// Every way the program gives up ends here: standard output flushed, then exit
// with the status (the exit handlers run). A fuzzing harness installs a hook that
// unwinds back to its own loop instead; the hook must not return.
[[noreturn]] void EndProgram(int status);
using ZEB_EndHook = void (*)(int status);
void SetEndHook(ZEB_EndHook hook);
// The calling thread's last FatalError message ("" before any), for an end hook.
const std::string& LastFatalMessage();
// Ends a forked child that owns nothing of its parent: standard output and error
// flushed, then _exit, so that neither the parent's exit handlers nor a
// sanitizer's leak report run in it. Also its end hook, for its fatal errors.
[[noreturn]] void EndChildProcess(int status);

// Where a load is reading, for our own diagnostics on standard error: while one
// lives, ReportReason lines begin with it ("demo.txt:12: surface 'Logo'
// (ZEB_Picture): "), and so does a FatalError's message repeated there when no
// reason was reported under it (or under a place inside it). The innermost one counts; they nest like scopes,
// each thread's apart.
class ZEB_ErrorPlace {
public:
    explicit ZEB_ErrorPlace(std::string place);
    ~ZEB_ErrorPlace();
    ZEB_ErrorPlace(const ZEB_ErrorPlace&) = delete;
    ZEB_ErrorPlace& operator=(const ZEB_ErrorPlace&) = delete;

private:
    friend void ReportReason(const char* format, ...);
    friend void FatalError(const char* format, ...);
    ZEB_ErrorPlace* outer;
    std::string place;
    bool reported = false;
};

// While one lives, ReportReason only keeps its reason for LastReason: for a caller
// that makes the reason part of a message of its own.
class ZEB_ReasonCapture {
public:
    ZEB_ReasonCapture();
    ~ZEB_ReasonCapture();
    ZEB_ReasonCapture(const ZEB_ReasonCapture&) = delete;
    ZEB_ReasonCapture& operator=(const ZEB_ReasonCapture&) = delete;
};

// Why a load fails, one line on standard error after the current place, if any.
void ReportReason(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last reason reported, without its place ("" before any), for a report that quotes it.
const std::string& LastReason();
