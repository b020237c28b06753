// The one way the program gives up: prints "Error:<message>" on standard output,
// runs the exit handlers (so the engine, the screen surface and the display are
// released) and ends the process with status 1.
#pragma once

[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The last guard against hostile input: an allocation that fails anywhere (new,
// the standard containers) ends the program through FatalError instead of an
// uncaught std::bad_alloc and SIGABRT. Both programs install it first thing.
void InstallAllocationFailureHandler();
