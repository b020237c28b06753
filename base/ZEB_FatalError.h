// The one way the program gives up: prints "Error:<message>" on standard output,
// runs the exit handlers (so the engine, the screen surface and the display are
// released) and ends the process with status 1.
#pragma once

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
