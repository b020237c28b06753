// The instruction-set levels this machine runs, for tests that check every copy of
// the hot loops against the scalar one, and a guard that puts the level back.
#pragma once

#include "base/ZEB_MathVector.h"

#include <vector>

inline std::vector<ZEB_VectorLevel> SupportedVectorLevels()
{
    std::vector<ZEB_VectorLevel> levels;
    for (ZEB_VectorLevel level :
         {ZEB_VectorLevel::Scalar, ZEB_VectorLevel::Sse2, ZEB_VectorLevel::Avx, ZEB_VectorLevel::Avx512})
        if (VectorLevelSupported(level)) levels.push_back(level);
    return levels;
}

class VectorLevelRestorer {
public:
    ~VectorLevelRestorer() { SetVectorLevel(initial); }

private:
    ZEB_VectorLevel initial = VectorLevelInUse();
};
