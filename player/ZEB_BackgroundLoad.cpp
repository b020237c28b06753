// The reload's loading thread and the end hook that keeps its failures to itself.
#include "player/ZEB_BackgroundLoad.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Workers.h"
#include "engine/ZEB_DemoEngine.h"

#include <chrono>
#include <unistd.h>

namespace {
void (*beforeLoad)() = nullptr;
// The load running on this thread, if it is a loading thread.
thread_local ZEB_BackgroundLoad* loadingHere = nullptr;
thread_local std::atomic<ZEB_BackgroundLoad::State>* stateHere = nullptr;
thread_local std::string* errorHere = nullptr;
thread_local ZEB_LoadedDemo* loadedHere = nullptr;
thread_local std::atomic<bool>* parkedHere = nullptr;

// The end of the process asked for on a loading thread ends only its load.
void EndOnlyTheLoad(int status)
{
    if (loadingHere == nullptr) return; // any other thread: the process ends
    std::string why = LastFatalMessage();
    if (why.empty()) why = "the settings do not read (status " + std::to_string(status) + ")";
    *errorHere = "the change could not be loaded (a file changed after its check?): " + why + "\n";
    // What the load made stays as it is: nothing may run its half-done clean-up.
    loadedHere->engine = nullptr;
    stateHere->store(ZEB_BackgroundLoad::State::Failed, std::memory_order_release);
    stateHere->notify_all();
    // The last thing it touches of its load: from here on it may be released.
    parkedHere->store(true, std::memory_order_release);
    for (;;) pause();
}
} // namespace

void ZEB_BackgroundLoad::SetBeforeLoadHook(void (*hook)())
{
    beforeLoad = hook;
}

ZEB_BackgroundLoad::ZEB_BackgroundLoad()
{
    static const bool installed = (SetEndHook(EndOnlyTheLoad), true);
    (void)installed;
}

void ZEB_BackgroundLoad::Wait() const
{
    // Asleep until the loading thread says it is done.
    for (State now = Current(); now == State::Loading; now = Current()) state.wait(now, std::memory_order_acquire);
}

ZEB_BackgroundLoad::~ZEB_BackgroundLoad()
{
    Wait();
    Finish();
    delete loaded.engine;
}

void ZEB_BackgroundLoad::Finish()
{
    if (!worker.joinable()) return;
    // A failed load's thread never ends; once it has parked it touches nothing.
    if (Current() == State::Failed && !finishedLoading) {
        while (!parked.load(std::memory_order_acquire)) std::this_thread::yield();
        worker.detach();
    } else {
        worker.join();
    }
}

bool ZEB_BackgroundLoad::Start()
{
    if (Current() == State::Loading) return false;
    Finish();
    delete loaded.engine;
    loaded = ZEB_LoadedDemo();
    error.clear();
    parked = false;
    finishedLoading = false;
    boxState = ZEB_SharedBoxState();
    state.store(State::Loading, std::memory_order_release);
    worker = std::thread([this] { Load(); });
    return true;
}

void ZEB_BackgroundLoad::Load()
{
    const auto started = std::chrono::steady_clock::now();
    loadingHere = this;
    stateHere = &state;
    errorHere = &error;
    loadedHere = &loaded;
    parkedHere = &parked;
    UseOwnSharedBoxState(&boxState);
    WorkAloneOnThisThread(true);
    if (beforeLoad != nullptr) beforeLoad();
    ZEB_CheckProblem problem;
    const int result = LoadDemoBeside(&loaded, &problem);
    UseOwnSharedBoxState(nullptr);
    WorkAloneOnThisThread(false);
    loadingHere = nullptr;
    loadMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    finishedLoading = true;
    if (result != 0) {
        error = FormatProblem(problem) + "\n";
        state.store(State::Failed, std::memory_order_release);
        state.notify_all();
        return;
    }
    state.store(State::Loaded, std::memory_order_release);
    state.notify_all();
}

int ZEB_BackgroundLoad::TakeOver(ZEB_CheckProblem* problem)
{
    Finish();
    const int result = TakeOverLoadedDemo(&loaded, problem);
    if (result == 0) TakeOverSharedBoxState(boxState);
    loaded = ZEB_LoadedDemo();
    state.store(State::Idle, std::memory_order_release);
    return result;
}

std::string ZEB_BackgroundLoad::TakeError()
{
    Finish();
    std::string taken = error;
    error.clear();
    state.store(State::Idle, std::memory_order_release);
    return taken;
}
