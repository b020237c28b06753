// The guard of unfinished outputs: an exit handler and a signal thread that
// abandon the sinks still registered.
#include "render/ZEB_OutputGuard.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

constexpr int GuardedSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::mutex GuardMutex;
std::vector<ZEB_GuardedOutput*> GuardedSinks;

void AbandonGuardedSinksLocked()
{
    for (ZEB_GuardedOutput* sink : GuardedSinks) sink->Abandon();
    GuardedSinks.clear();
}

// The exit handler: the sinks' threads end before the process does, which they
// would otherwise outlive while it tears down what they use.
void AbandonGuardedSinks()
{
    std::lock_guard<std::mutex> lock(GuardMutex);
    const std::vector<ZEB_GuardedOutput*> sinks = GuardedSinks;
    AbandonGuardedSinksLocked();
    for (ZEB_GuardedOutput* sink : sinks) sink->EndThreads();
}

// Waits for a guarded signal, abandons the outputs, then lets the signal end the
// process as it would have without the guard. The lock stays taken: the run,
// seeing its sinks fail, must not end the process first with a status of its own
// (it waits for the lock to unguard them, its exit handler to abandon them).
void SignalThread(sigset_t signals)
{
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    GuardMutex.lock();
    AbandonGuardedSinksLocked();
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    std::_Exit(128 + signal); // not reached: the signal ends the process
}

} // namespace

void InstallOutputGuard()
{
    static const bool installed = [] {
        sigset_t signals;
        sigemptyset(&signals);
        for (int signal : GuardedSignals) sigaddset(&signals, signal);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        std::thread(SignalThread, signals).detach();
        return std::atexit(AbandonGuardedSinks) == 0;
    }();
    (void)installed;
}

void GuardSink(ZEB_GuardedOutput* output)
{
    std::lock_guard<std::mutex> lock(GuardMutex);
    GuardedSinks.push_back(output);
}

void UnguardSink(ZEB_GuardedOutput* output)
{
    std::lock_guard<std::mutex> lock(GuardMutex);
    GuardedSinks.erase(std::remove(GuardedSinks.begin(), GuardedSinks.end(), output), GuardedSinks.end());
}

bool ZEB_WriteGate::Enter()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) return false;
    ++writing;
    return true;
}

void ZEB_WriteGate::Leave()
{
    std::lock_guard<std::mutex> lock(mutex);
    --writing;
    if (writing == 0) idle.notify_all();
}

void ZEB_WriteGate::Close()
{
    std::unique_lock<std::mutex> lock(mutex);
    closed = true;
    idle.wait(lock, [this] { return writing == 0; });
}
