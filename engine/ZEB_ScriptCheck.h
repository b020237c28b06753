// The script check behind "zebrender --check": loads a script as the engine does,
// reads every wiring line once without tracing a box, and reports what a run would
// hit, one line per problem with its line number in the script file.
#pragma once

#include "engine/ZEB_BoxTypes.h" // FindBoxNeeds: what each box type needs, as the check reads it

#include <cstdio>
#include <string>
#include <vector>

// An error stops a plain run or keeps the script from working (an undefined box
// or output is reached and ends the run); a warning is a mistake the run survives
// (a box that draws nothing, a declaration never wired, an ignored word).
enum class ZEB_Severity { Error, Warning };

// One problem of a demo: where it is (file as the demo names it, line from 1, or 0
// when it has no line) and what it is, one sentence.
struct ZEB_CheckProblem {
    ZEB_Severity severity = ZEB_Severity::Error;
    std::string file;
    int line = 0;
    std::string message;
};

// "file:line: error: message" ("file: warning: ..." without a line, "error: ..."
// without a file), as the checks print their problems.
std::string FormatProblem(const ZEB_CheckProblem& problem);

// Loads fileName with the engine (its loading errors end the program with their
// usual message, as in a run: unknown keywords, bad surfaces, missing files), then
// lists each wiring problem, each box declaration the box cannot draw with (mode
// word, animator frame height) and each declaration that no wiring line uses, in
// line order. Traces no box and ends nothing on the wiring's own errors.
std::vector<ZEB_CheckProblem> ScriptProblems(const char* fileName);
// The same problems, one FormatProblem line each on report; returns how many.
int CheckScript(const char* fileName, std::FILE* report);
