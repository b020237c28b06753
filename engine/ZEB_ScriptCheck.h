// The script check behind "zebrender --check": loads a script as the engine does,
// reads every wiring line once without tracing a box, and reports what a run would
// hit, one line per problem with its line number in the script file.
#pragma once

#include "base/ZEB_Problem.h"

#include <cstdio>
#include <string>
#include <vector>

// Loads fileName with the engine (its loading errors are those of a run, with
// their usual message: unknown keywords, bad surfaces, missing files; kept by the
// thread's ZEB_LoadAttempt, which then holds the only problem, or else the end of
// the program), then
// lists each wiring problem, each box declaration the box cannot draw with (mode
// word, animator frame height) and each declaration that no wiring line uses, in
// line order. Traces no box and ends nothing on the wiring's own errors. Keys
// files that do not exist yet are warnings. demoSeconds (not negative): also each
// wiring line whose box's gates are never all open over that length, and each key
// that lies where no line reading its function draws (KeyPlacementProblems), both
// from the timeline's spans at the tempo of the beat clock.
std::vector<ZEB_CheckProblem> ScriptProblems(const char* fileName, double demoSeconds = -1.0);
// The same problems, one FormatProblem line each on report; returns how many.
int CheckScript(const char* fileName, std::FILE* report);
