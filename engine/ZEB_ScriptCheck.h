// The script check behind "zebrender --check": loads a script as the engine does,
// reads every wiring line once without tracing a box, and reports what a run would
// hit, one line per problem with its line number in the script file.
#pragma once

#include "base/ZEB_Problem.h"

#include <cstdio>
#include <string>
#include <vector>

// Loads fileName with the engine (its loading errors end the program with their
// usual message, as in a run: unknown keywords, bad surfaces, missing files), then
// lists each wiring problem, each box declaration the box cannot draw with (mode
// word, animator frame height) and each declaration that no wiring line uses, in
// line order. Traces no box and ends nothing on the wiring's own errors. Keys
// files that do not exist yet are warnings. With demoSeconds above 0, so is each
// wiring line whose box's gates are never all open over that length (the
// timeline's spans, at the beat clock's MusicTempo).
std::vector<ZEB_CheckProblem> ScriptProblems(const char* fileName, double demoSeconds = 0.0);
// The same problems, one FormatProblem line each on report; returns how many.
int CheckScript(const char* fileName, std::FILE* report);
