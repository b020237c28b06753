// The script check behind "zebrender --check": loads a script as the engine does,
// reads every wiring line once without tracing a box, and reports what a run would
// hit, one line per problem with its line number in the script file.
#pragma once

#include <cstdio>

// What the wiring must give one box type: how many inputs and parameters it reads,
// and the surface sizes it needs to draw at all.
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
};

struct ZEB_BoxNeeds {
    const char* keyword;
    // Null, or a test on the declaration's parameter text for rows that hold for one
    // drawing mode only; the first row of a keyword whose test passes applies.
    bool (*appliesTo)(const char* parameterText);
    int inputs;    // inputs 0 .. inputs - 1 are read
    int functions; // parameters 0 .. functions - 1 are read
    ZEB_SurfaceNeed output;
    ZEB_SurfaceNeed input[2];
};

// The needs of a box declared with keyword and parameter text, or null for a
// keyword that is no box type.
const ZEB_BoxNeeds* FindBoxNeeds(const char* keyword, const char* parameterText);

// Loads fileName with the engine (its loading errors end the program with their
// usual message, as in a run: unknown keywords, bad surfaces, missing files), then
// writes to report one line "file:line: problem" for each wiring problem, each box
// declaration the box cannot draw with (mode word, animator frame height) and each
// declaration that no wiring line uses, in line order. Returns the number of
// problems, 0 for a clean script. Traces no box and ends nothing on the wiring's
// own errors.
int CheckScript(const char* fileName, std::FILE* report);
