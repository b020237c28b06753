// The shared random sequence behind one program-wide accessor.
#include "base/ZEB_Random.h"

#include <random>

namespace {
std::minstd_rand& Generator()
{
    static std::minstd_rand generator(1);
    return generator;
}
} // namespace

int RandomDraw()
{
    return static_cast<int>(Generator()());
}

void RandomReset()
{
    Generator().seed(1);
}
