// One problem of a demo as the loaders, the checks and the author mode hand it on:
// how bad it is, where it is and what it is.
#pragma once

#include <string>

// An error stops a plain run or keeps the script from working (an undefined box
// or output is reached and ends the run); a warning is a mistake the run survives
// (a box that draws nothing, a declaration never wired, an ignored word).
enum class ZEB_Severity { Error, Warning };

// Where it is (file as the demo names it, line from 1, or 0 when it has no line)
// and what it is, one sentence.
struct ZEB_CheckProblem {
    ZEB_Severity severity = ZEB_Severity::Error;
    std::string file;
    int line = 0;
    std::string message;
};

// "file:line: error: message" ("file: warning: ..." without a line, "error: ..."
// without a file), as the checks print their problems.
std::string FormatProblem(const ZEB_CheckProblem& problem);
