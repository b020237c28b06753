// What a box needs from its declaration and its wiring line to draw at all: the
// mode word its text must begin with, how many inputs and parameters it reads, and
// the sizes of its output and first inputs below which its Trace draws nothing.
// Beside them, its gates: the parameters that must all be above 0 for it to draw.
// Each box class declares its needs and gates beside its Trace; the script check reads them
// through the box registry, and a test holds every declaration against its box.
#pragma once

#include "base/ZEB_Screen.h"

struct ZEB_SurfaceNeed {
    enum Kind {
        Any,         // any surface with pixels
        AtLeast,     // at least width x height
        Exactly,     // exactly width x height
        RowsOfWidth, // exactly width wide, at least height rows
        CoversOutput // as wide as the output and at least as tall
    };
    Kind kind = Any;
    int width = 0;
    int height = 0;

    static constexpr ZEB_SurfaceNeed AnySize() { return {}; }
    static constexpr ZEB_SurfaceNeed Screen() { return {AtLeast, ScreenWidth, ScreenHeight}; }
    static constexpr ZEB_SurfaceNeed ExactlyScreen() { return {Exactly, ScreenWidth, ScreenHeight}; }
    static constexpr ZEB_SurfaceNeed Square(int side) { return {AtLeast, side, side}; }
    static constexpr ZEB_SurfaceNeed Covering() { return {CoversOutput, 0, 0}; }
};

struct ZEB_BoxNeeds {
    int inputs;    // inputs 0 .. inputs - 1 are read
    int functions; // parameters 0 .. functions - 1 are read
    ZEB_SurfaceNeed output;
    ZEB_SurfaceNeed input[2];
    // Null, or the words the first word of the text must be one of (exact case);
    // with any other word, or none, the box never draws.
    const char* const* modeWords = nullptr;
    int modeCount = 0;
    // The text gives a frame height after the mode word: it must be positive, and
    // input 0 must hold at least one frame of that height.
    bool framesInInput = false;
};

// The parameters a box tests before it draws anything: it draws only while each of
// them is above 0 (ZEB_FX_Generator::GatesOpen). None: the box is always open. The
// timeline reads them to tell when a wiring line draws without drawing it.
struct ZEB_BoxGates {
    static constexpr int Max = 4;
    int count = 0;
    int parameter[Max] = {}; // tested in this order

    template <class... K>
    static constexpr ZEB_BoxGates Of(K... k)
    {
        static_assert(sizeof...(K) > 0 && sizeof...(K) <= Max, "one to Max gates");
        return {static_cast<int>(sizeof...(K)), {k...}};
    }
};
