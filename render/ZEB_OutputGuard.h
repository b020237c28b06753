// Outputs that a run has not finished are abandoned when the process ends early:
// by SIGINT, SIGTERM or SIGHUP, or through an exit (a fatal error of the script).
// The signals are blocked in every thread and taken by a thread of their own,
// which abandons the guarded sinks and then ends the process by the same signal.
#pragma once

#include <condition_variable>
#include <mutex>

// An output that a run which ends early must not leave behind.
class ZEB_GuardedOutput {
public:
    // The run ends without finishing it (a failure, a signal, a fatal error): the
    // output stops being written and what is not finished is removed. Safe from
    // any thread, also while the output is being written, and more than once.
    virtual void Abandon() = 0;
    // After Abandon, as the process ends through its exit handlers (a fatal error
    // of the script): waits for the output's own threads, so that none outlives
    // the run. Not from one of those threads.
    virtual void EndThreads() {}

protected:
    ~ZEB_GuardedOutput() = default;
};

// Once per process, before any other thread or child process is started.
void InstallOutputGuard();

// An output that is not finished yet; the run unguards it once it is finished or
// released.
void GuardSink(ZEB_GuardedOutput* output);
void UnguardSink(ZEB_GuardedOutput* output);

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
