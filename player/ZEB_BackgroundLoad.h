// A reload's loading beside the playing engine: a thread reads Engine.ini and loads
// the script into a new engine, with box state of its own, while the main thread
// goes on drawing the old one; the new engine takes over between two frames. The
// loading cannot end the process: its loading errors (a file changed after its
// check) come back as values, the thread ends and what it made is released.
#pragma once

#include "startup/ZEB_Demo.h"

#include <atomic>
#include <string>
#include <thread>

class ZEB_BackgroundLoad {
public:
    enum class State { Idle, Loading, Loaded, Failed };

    ZEB_BackgroundLoad();
    ~ZEB_BackgroundLoad(); // waits for a load under way, and releases what it made
    ZEB_BackgroundLoad(const ZEB_BackgroundLoad&) = delete;
    ZEB_BackgroundLoad& operator=(const ZEB_BackgroundLoad&) = delete;

    // Starts loading Engine.ini and its script from the current folder
    // (LoadDemoBeside); false when a load is already under way.
    bool Start();
    State Current() const { return state.load(std::memory_order_acquire); }
    // Returns once no load is under way (one that failed counts as over).
    void Wait() const;

    // After Loaded, between two frames: the new engine takes over the open demo
    // (TakeOverLoadedDemo) with the box state it was made with. 0; or 1 with the
    // reason in *problem, the open demo unchanged. Idle again after.
    int TakeOver(ZEB_CheckProblem* problem);
    // After Failed: why; Idle again after.
    std::string TakeError();
    // Wall-clock length of the last finished load, in ms.
    double LoadMilliseconds() const { return loadMilliseconds; }

    // Called on the loading thread before it reads anything (tests: a file changed
    // between the check and the load); null for none.
    static void SetBeforeLoadHook(void (*hook)());

private:
    void Load();
    void Finish();

    std::thread worker;
    std::atomic<State> state{State::Idle};
    ZEB_LoadedDemo loaded;
    std::string error;
    double loadMilliseconds = 0.0;
};
