// A random sequence: Park and Miller's minimal standard generator with multiplier
// 48271 (exactly std::minstd_rand), state 1 at start. Each engine owns one that
// every box it makes draws from, in set-up and trace order, so a demo renders the
// same pictures on every run.
#pragma once

#include <random>

class ZEB_Random {
public:
    // Next draw, an integer from 1 to 2^31 - 2.
    int Draw() { return static_cast<int>(generator()); }
    // Back to the start: the next draw is the first again.
    void Reset() { generator.seed(1); }

private:
    std::minstd_rand generator{1};
};
