// The one way the program gives up: prints "Error:<message>" on standard output,
// runs the exit handlers (so the engine, the screen surface and the display are
// released) and ends the process with status 1.
#pragma once

#include <string>
#include <vector>

[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A loading error as a value: what a plain run prints on standard output as it
// ends ("Error:Script non valide!!\n" for most) and the status it ends with.
struct ZEB_LoadError {
    std::string out;
    int status = 1;
};

// While one lives on a thread, the loading errors there (LoadError,
// LoadFailedWith) are kept in it, the first one, instead of ending the program:
// the loader that met one returns at once, and each caller up to the attempt's
// owner returns as soon as LoadFailing() says so; what was made is released on
// the way, as on any failure. Without one, a loading error ends the program as
// FatalError does (a plain run's end, and what the tests of one loader expect).
// They nest like scopes, each thread's apart; the innermost counts.
class ZEB_LoadAttempt {
public:
    // reasons, when given, gets the diagnostics said while it is the innermost
    // one ("demo.txt:12: surface 'Logo' (ZEB_Picture): logo.jpg: cannot read: no
    // such file"), one line each, instead of standard error: for a check that
    // lists them.
    explicit ZEB_LoadAttempt(std::vector<std::string>* reasons = nullptr);
    ~ZEB_LoadAttempt();
    ZEB_LoadAttempt(const ZEB_LoadAttempt&) = delete;
    ZEB_LoadAttempt& operator=(const ZEB_LoadAttempt&) = delete;

    bool Failed() const { return failed; }
    const ZEB_LoadError& Error() const { return error; }
    // What the loaders printed on standard output while it kept reasons (see
    // SayOnStandardOutput), as they printed it.
    const std::string& Printed() const { return printed; }
    // Drops the kept error, for a caller that goes on without what failed.
    void Forget()
    {
        failed = false;
        error = ZEB_LoadError();
    }

private:
    friend void LoadFailedWith(int status, const std::string& out);
    friend void SayDiagnostic(const std::string& line);
    friend void SayOnStandardOutput(const char* text);
    ZEB_LoadAttempt* outer;
    std::vector<std::string>* reasons;
    bool failed = false;
    ZEB_LoadError error;
    std::string printed;
};

// A loader's own words on standard output, as the player always printed them (a
// box's complaint about its parameters, "JPEG Fatal Error"): while the innermost
// attempt keeps reasons, they are kept in it instead (Printed), for a check that
// lists them only when the load fails.
void SayOnStandardOutput(const char* text);

// A loading error whose message is format's ("Error:" and it on standard output,
// status 1), said at the current place on standard error as FatalError says it.
void LoadError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One whose standard output and status are its own.
void LoadFailedWith(int status, const std::string& out);
// Whether the calling thread's attempt holds an error: its loaders stop.
bool LoadFailing();
// A plain run's end on a kept error: its text on standard output, its status.
[[noreturn]] void EndWithLoadError(const ZEB_LoadError& error);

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
    friend void SayFailurePlace(const char* message);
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
