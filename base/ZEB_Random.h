// The program-wide random sequence: Park and Miller's minimal standard generator
// with multiplier 48271 (exactly std::minstd_rand), state 1 at start. Every box
// that needs chance draws from this one sequence, in set-up and trace order, so a
// demo renders the same pictures on every run.
#pragma once

#include <cstdint>
#include <random>

// Next draw, an integer from 1 to 2^31 - 2.
int RandomDraw();

// Puts the sequence back to its start: before each script load (the boxes'
// shared state is reset then), and in tests.
void RandomReset();

// A thread that builds an engine beside the running one (the author mode's
// reload) draws from a sequence of its own while one is set (null: the
// program-wide one again); every other thread keeps the program-wide sequence.
// RandomTakeOver has the program-wide sequence go on from where such a one stands.
void RandomUseOwnSequence(std::minstd_rand* own);
void RandomTakeOver(const std::minstd_rand& own);
