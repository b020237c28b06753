// Four-neighbour average blur of input 0 into the output, both 512 x 256 (stride
// 512). Parameters 0 then 1 gate. No parameter text. Writes a trace line on every call.
#pragma once

#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

#include <cstdint>

// The trace line, as every Trace writes it on standard output.
constexpr const char* BoxBlurTraceLine = "** ZEB_BoxBlur::Trace";
// While counted (the author mode), Trace counts its line instead of writing it, so
// that it does not drown the author's messages; the count is since counting began.
void SetBoxBlurTraceCounted(bool counted);
int64_t CountedBoxBlurTraces();

// Input and output may be the same surface: the blur then works in place, reading
// left and upper neighbours already replaced, so the smear drifts to the lower right.
// Row 0, row 255, column 0 and column 511 of the output are never written.
class ZEB_BoxBlur : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(0, 1);
    static constexpr ZEB_BoxNeeds Needs{1, 2, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Screen()}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};
