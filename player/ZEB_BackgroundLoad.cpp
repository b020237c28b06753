// The reload's loading thread.
#include "player/ZEB_BackgroundLoad.h"

#include "base/ZEB_Workers.h"
#include "engine/ZEB_DemoEngine.h"

#include <chrono>

namespace {
// Loads a demo on a worker thread and hands it over through one atomic state. Start sets Loading,
// Load ends with Loaded or Failed, and TakeOver or TakeError joins the thread and returns to Idle.
// The other fields have no lock: the worker writes them before its release store, so read them
// only once Current shows the load is over.
void (*beforeLoad)() = nullptr;
} // namespace

void ZEB_BackgroundLoad::SetBeforeLoadHook(void (*hook)())
{
    beforeLoad = hook;
}

ZEB_BackgroundLoad::ZEB_BackgroundLoad() = default;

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
    if (worker.joinable()) worker.join();
}

bool ZEB_BackgroundLoad::Start()
{
    if (Current() == State::Loading) return false;
    // Assigning to a thread that is still joinable would terminate the program, so the last one is
    // joined first.
    Finish();
    delete loaded.engine;
    loaded = ZEB_LoadedDemo();
    error.clear();
    // Set before the thread exists: stored afterwards, it could overwrite the Loaded or Failed of
    // a quick load.
    state.store(State::Loading, std::memory_order_release);
    worker = std::thread([this] { Load(); });
    return true;
}

void ZEB_BackgroundLoad::Load()
{
    const auto started = std::chrono::steady_clock::now();
    WorkAloneOnThisThread(true);
    if (beforeLoad != nullptr) beforeLoad();
    ZEB_CheckProblem problem;
    const int result = LoadDemoBeside(&loaded, &problem);
    WorkAloneOnThisThread(false);
    loadMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (result != 0) {
        // A loading error the check did not foresee: a file changed after it.
        error = problem.file.empty()
                    ? "the change could not be loaded (a file changed after its check?): " + problem.message + "\n"
                    : FormatProblem(problem) + "\n";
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
    // Forgets the engine, so that neither the next Start nor the destructor deletes it.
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
