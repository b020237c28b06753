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

// The whole check of the demo in the current folder, in this process and on the
// calling thread: its loading errors come back as errors at the place their
// reasons name (with what the loaders printed on the way, and the message a run
// would end with), its boxes keep state of their own and work on this thread
// alone. soundtrack measures and tries the soundtrack (its choice is set; null:
// only readable). alone: nothing else in the process plays a demo (the tools), so
// the script's loading reads that soundtrack and the keys are placed at the demo's
// length and tempo. Not alone (the author mode, beside the demo that plays, with a
// soundtrack of its own): the beat clock is the playing demo's, and no keys are
// placed.
ZEB_DemoCheck CheckDemoInThisProcess(ZEB_Soundtrack* soundtrack, bool alone = false);

// The whole check of the demo in folder (empty: the current one), alone in this
// process, with the installed soundtrack; the caller's folder is entered again
// after it, and a folder that cannot be entered is an error. For tools: the web
// packer, zebrender --check.
ZEB_DemoCheck CheckDemoFolder(const std::string& folder);

// The report a check writes: one FormatProblem line each.
void WriteCheckReport(const std::vector<ZEB_CheckProblem>& problems, std::FILE* report);
