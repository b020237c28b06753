// The one check of a demo folder, behind "zebrender --check", the author mode's
// reloads and the player's start: Engine.ini's settings, the files they name, and
// the script as the engine loads it, each problem an error (a plain run stops on
// it, or the script cannot work) or a warning (the run goes on: a box that draws
// nothing, a declaration never wired, a missing start picture).
#pragma once

#include "engine/ZEB_ScriptCheck.h"
#include "startup/ZEB_DemoSettings.h"

#include <cstdio>
#include <string>
#include <vector>

struct ZEB_DemoCheck {
    std::vector<ZEB_CheckProblem> problems; // Engine.ini's first, then the script's by line
    int errors = 0;
    int warnings = 0;
};

// What the soundtrack settings hold that cannot work: a BPM that is not a positive
// finite number, a Type that is not a whole number (warnings: the run goes on,
// silent or out of step), Type 1 without a FileName (an error: the start fails).
std::vector<ZEB_CheckProblem> SoundtrackSettingProblems(const ZEB_DemoSettings& settings);
// Every setting as the player reads it: the script named, and readable under
// exactly that name (a name differing only in case is named); the start picture a
// 512 x 256 JPEG (a warning: the player shows black); Duration a length; the
// soundtrack settings; an MP3 soundtrack readable and playable (soundtrack, given
// the settings' choice, says why not; null: only readable).
std::vector<ZEB_CheckProblem> CheckDemoSettings(const ZEB_DemoSettings& settings, ZEB_Soundtrack* soundtrack);

// The whole check of the demo in the current folder, in this process, with the
// installed soundtrack, written to report as WriteCheckReport writes it: the
// settings' problems first, then the script's when it can be read. The loading
// errors of Engine.ini and of the script end the process with their usual
// messages, as in a run, after what was found before: for a child process.
void CheckDemoHere(std::FILE* report);

// The whole check of the demo in the current folder, in this process and on the
// calling thread, beside a demo that may be playing on another: its loading errors
// come back as errors at the place their reasons name, its boxes keep state of
// their own and work on this thread alone. soundtrack measures and tries the
// soundtrack (its choice is set; null: only readable): for the author mode, one of
// its own, not the one playing.
ZEB_DemoCheck CheckDemoInThisProcess(ZEB_Soundtrack* soundtrack);

// Starts the whole check of the demo in folder (empty: the current one) in a child
// process whose standard output and error go to *readEnd, the pipe's end left to
// the caller: the child's pid, or -1 with errno set (nothing left open). childStart
// runs first in the child (to let go of what the caller owns; may be null). The
// child never outlives the caller: SIGINT, SIGTERM and SIGHUP end it even when the
// caller blocks them, and it is killed when the caller ends.
int StartCheckChild(const std::string& folder, void (*childStart)(), int* readEnd);

// The whole check of the demo in folder (empty: the current one), run in a child
// process so that nothing ends the caller: the child's loading errors come back as
// errors at the file and line their message names. childStart runs first in the
// child (to let go of what the caller owns; may be null). For tools: the web
// packer, zebrender --check.
ZEB_DemoCheck CheckDemoFolder(const std::string& folder, void (*childStart)() = nullptr);

// The report a check writes: one FormatProblem line each.
void WriteCheckReport(const std::vector<ZEB_CheckProblem>& problems, std::FILE* report);
// Reads back what a checking child wrote on its standard output and error.
// childCompleted: it ended with status 0, its report written; otherwise its
// loading ended it, and every other line it wrote is an error: at the place it
// names ("demo.txt:12: why"), or placeless (the message it ended with, its
// "Error:" left off); a note that it ended without a word when it wrote nothing.
ZEB_DemoCheck ReadCheckReport(const std::string& text, bool childCompleted);
