// The script check behind "zebrender --check": loads a script as the engine does,
// reads every wiring line once without tracing a box, and reports what a run would
// hit, one line per problem with its line number in the script file.
#pragma once

#include "engine/ZEB_BoxTypes.h" // FindBoxNeeds: what each box type needs, as the check reads it

#include <cstdio>

// Loads fileName with the engine (its loading errors end the program with their
// usual message, as in a run: unknown keywords, bad surfaces, missing files), then
// writes to report one line "file:line: problem" for each wiring problem, each box
// declaration the box cannot draw with (mode word, animator frame height) and each
// declaration that no wiring line uses, in line order. Returns the number of
// problems, 0 for a clean script. Traces no box and ends nothing on the wiring's
// own errors.
int CheckScript(const char* fileName, std::FILE* report);
