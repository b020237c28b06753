// The shared random sequence behind one program-wide accessor.
#include "base/ZEB_Random.h"

#include <random>

namespace {
// Draws and resets go through Generator, which picks the calling thread's own sequence while one
// is set, else the shared static one.
thread_local std::minstd_rand* ownSequence = nullptr;

std::minstd_rand& Generator()
{
    static std::minstd_rand generator(1);
    return ownSequence != nullptr ? *ownSequence : generator;
}

std::minstd_rand& ProgramSequence()
{
    // Cleared for the one call so that Generator returns the shared sequence even on a thread with
    // its own.
    std::minstd_rand* own = ownSequence;
    ownSequence = nullptr;
    std::minstd_rand& program = Generator();
    ownSequence = own;
    return program;
}
} // namespace

void RandomUseOwnSequence(std::minstd_rand* own)
{
    ownSequence = own;
}

void RandomTakeOver(const std::minstd_rand& own)
{
    ProgramSequence() = own;
}

int RandomDraw()
{
    return static_cast<int>(Generator()());
}

void RandomReset()
{
    Generator().seed(1);
}
