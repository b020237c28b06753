// A demo folder run inside the calling process, as zebrender runs it (virtual clock
// from 0, fresh random numbers, no display, no sound device), so that benchmarks
// and the frame-time tool can time single frames. One at a time per process. While
// it exists, standard output goes nowhere: the lines boxes print per frame would
// cost more than some frames, and would drown the figures.
#pragma once

#include <cstdint>
#include <string>

class ZEB_VirtualClock;

class DemoRun {
public:
    // Loads the demo in folder (entered for the load, then left for the folder of
    // the caller); an unreadable Engine.ini or script ends the process with the
    // player's message.
    explicit DemoRun(const char* folder);
    ~DemoRun();
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    // Renders the frame the demo shows at ticks (1/50 s since its start), or false
    // without rendering when the demo has ended there (DemoEnded, as every frame
    // loop asks). Frames must come in rising tick order, as in a played demo.
    bool RenderAt(int32_t ticks);
    // The demo's script, as a path from the caller's folder.
    const std::string& ScriptPath() const { return scriptPath; }

private:
    ZEB_VirtualClock* clock;
    std::string scriptPath;
    int standardOutput = -1; // the real one, set aside
};
