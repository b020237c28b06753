// A problem as one line of a report.
#include "base/ZEB_Problem.h"

std::string FormatProblem(const ZEB_CheckProblem& problem)
{
    std::string text = problem.file;
    if (!text.empty() && problem.line > 0) text += ":" + std::to_string(problem.line);
    if (!text.empty()) text += ": ";
    text += problem.severity == ZEB_Severity::Error ? "error: " : "warning: ";
    return text + problem.message;
}
