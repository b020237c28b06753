// A reload's loading beside the playing engine: a thread reads Engine.ini and loads
// the script into a new engine, with box state of its own, while the main thread
// goes on drawing the old one; the new engine takes over between two frames. The
// loading cannot end the process: a fatal error on its thread (a file changed after
// its check) ends only the load, and its thread then waits, parked, until the
// process ends, its half-made engine never released.
#pragma once

#include "boxes/ZEB_SharedBoxState.h"

#include <atomic>
#include <string>
#include <thread>

class QN_INI;
class ZEB_DemoEngine;

class ZEB_BackgroundLoad {
public:
    enum class State { Idle, Loading, Loaded, Failed };

    ZEB_BackgroundLoad();
    ~ZEB_BackgroundLoad(); // waits for a load under way, and releases what it made
    ZEB_BackgroundLoad(const ZEB_BackgroundLoad&) = delete;
    ZEB_BackgroundLoad& operator=(const ZEB_BackgroundLoad&) = delete;

    // Starts loading Engine.ini and its script from the current folder; false when
    // a load is already under way.
    bool Start();
    State Current() const { return state.load(std::memory_order_acquire); }

    // After Loaded, once: the new engine and settings (the caller owns them); Idle
    // again after. BoxState: the box state they were made with (TakeOverSharedBoxState).
    void TakeLoaded(ZEB_DemoEngine** madeEngine, QN_INI** readSettings);
    const ZEB_SharedBoxState& BoxState() const { return boxState; }
    const std::string& ScriptName() const { return scriptName; }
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
    ZEB_DemoEngine* engine = nullptr;
    QN_INI* settings = nullptr;
    ZEB_SharedBoxState boxState;
    std::string scriptName;
    std::string error;
    double loadMilliseconds = 0.0;
};
