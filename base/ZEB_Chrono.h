// ZEB_Chrono: a stopwatch in seconds over TickCount. The main program times the
// whole run with one; the script engine uses one as its functions' time base.
#pragma once

class ZEB_Chrono {
public:
    ZEB_Chrono();
    virtual ~ZEB_Chrono() = default;

    void Reset();
    // Seconds since construction or the last Reset. A tick is 0.02f widened to
    // double, so 50 ticks read as 0.99999998 s. The tick difference is unsigned:
    // a wrapped counter reads as a very long time, never as a negative one.
    double Elapsed();

    int startTick; // tick count at construction or at the last Reset
};
