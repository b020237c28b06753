// The program-wide random sequence: Park and Miller's minimal standard generator
// with multiplier 48271 (exactly std::minstd_rand), state 1 at start. Every box
// that needs chance draws from this one sequence, in set-up and trace order, so a
// demo renders the same pictures on every run.
#pragma once

#include <cstdint>

// Next draw, an integer from 1 to 2^31 - 2.
int RandomDraw();

// Puts the sequence back to its start: before each script load (the boxes'
// shared state is reset then), and in tests.
void RandomReset();
