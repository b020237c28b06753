// Outputs that a run has not finished are abandoned when the process ends early:
// by SIGINT, SIGTERM or SIGHUP, or through an exit (a fatal error of the script).
// The signals are blocked in every thread and taken by a thread of their own,
// which abandons the guarded sinks and then ends the process by the same signal.
#pragma once

#include <condition_variable>
#include <mutex>

class ZEB_FrameSink;

// Once per process, before any other thread or child process is started.
void InstallOutputGuard();

// A sink whose output is not finished yet; the run unguards it once it is
// finished or released.
void GuardSink(ZEB_FrameSink* sink);
void UnguardSink(ZEB_FrameSink* sink);

// Lets writes to an output run in several threads while an abandon may come from
// any thread: each write is bracketed by Enter and Leave; Close refuses new writes
// and waits for those in progress, so that none starts a file after it.
class ZEB_WriteGate {
public:
    // False once closed: write nothing.
    bool Enter();
    void Leave();
    void Close();

private:
    std::mutex mutex;
    std::condition_variable idle;
    int writing = 0;
    bool closed = false;
};
