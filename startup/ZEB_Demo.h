// The one road from a demo folder to its first frame, shared by the player, its
// reloads, zebrender, the web page, the benchmarks, the fuzz targets and the tests:
// opening a folder (clocks reset, Engine.ini read once into the settings record,
// the soundtrack told its choice, the length worked out, the script loaded),
// starting it, telling when it has ended, and closing it again. One demo is open
// at a time; the services (base/ZEB_Services.h) are installed before.
#pragma once

#include "base/ZEB_FatalError.h"
#include "startup/ZEB_DemoSettings.h"

#include <cstdint>
#include <string>

class ZEB_DemoEngine;
class ZEB_Soundtrack;
class ZEB_Surface;

// The open demo's engine and screen surface (512 x 256, the script's "OUT"); null
// while none is open. The programs' exit handlers close the demo.
extern ZEB_DemoEngine* DemoEngine;
extern ZEB_Surface* ScreenSurface;

struct ZEB_DemoOpening {
    std::string folder;                     // entered first (it holds Engine.ini); empty: the current folder
    bool restartClock = true;               // the installed clock back to tick 0; the player's wall clock counts on
    bool loadScript = true;                 // false: the caller loads it with LoadDemoScript (behind a start picture)
    double framePeriodSeconds = 1.0 / 60.0; // one displayed frame, read by boxes while they set up
    // The author mode opens any broken demo, to show it black with its check's
    // report until it is fixed. keepOnBadSettings: an Engine.ini that does not read
    // opens the demo with empty settings. keepOnBadLength: a Duration that is no length opens the
    // demo at the default length instead of failing.
    bool keepOnBadSettings = false;
    bool keepOnBadLength = false;
    // Where a loading error goes: false, a plain run's end with its message and
    // status (OpenDemo is where a run ends); true, back to the caller in *problem,
    // the demo closed.
    bool keepLoadErrors = false;
};

// A kept loading error as a problem: its message, without "Error:".
ZEB_CheckProblem LoadErrorProblem(const ZEB_LoadError& error);

// The state a fresh process starts with, as every opening puts it back: the beat
// clock (140 beats a minute, its zero at tick 0), and the installed clock at tick
// 0 when restartClock (each engine starts its own boxes' state afresh). For code and tests that work
// below an opening.
void ResetProgramState(bool restartClock);

// Opens a demo: enters its folder; restarts the clock (when asked), resets the
// random sequence and the beat clock; reads Engine.ini; hands the installed
// soundtrack its choice; works out the demo's length; makes the screen surface,
// black; and loads the script when asked. 0; or 1 with the reason in *problem
// (nothing left open) when the folder cannot be entered, Duration is not a length,
// or, with keepLoadErrors, Engine.ini or the script does not load (without it,
// their loading errors end the program here with their usual message: "Fichier
// Engine.ini introuvable!!", "Script non valide!!", a box's own).
int OpenDemo(const ZEB_DemoOpening& opening, ZEB_CheckProblem* problem);

// The engine with the script Engine.ini names, after the frame period is set. A
// script that cannot be read or is invalid ends the program with its message
// ("Script non trouvé!!", "Script non valide!!"), reported at the setting, after
// the demo is closed.
void LoadDemoScript(double framePeriodSeconds);
// An engine without a script (the author mode's start after a failed check): the
// clocks and functions run, nothing is drawn.
void LoadNoScript(double framePeriodSeconds);

// The open demo's settings and length (seconds, and its last tick).
const ZEB_DemoSettings& DemoSettings();
double DemoSeconds();
int32_t DemoLastTick();

// Starts the engine (and with it the soundtrack) at demo tick fromTicks, and the
// demo stopwatch there; seekable: the author mode's start, to be paused and moved.
void StartDemo(int32_t fromTicks = 0, bool seekable = false);
// Whether the demo has ended: the demo stopwatch's reading is past the demo's
// length (TickWithin no longer holds). The one answer for every frame loop (the
// player, zebrender, the web page), which ends at the first frame that finds it
// so, before rendering it.
bool DemoEnded();

// The one place the demo's time moves. Sets the demo to ticks of demo time from
// now on: the engine's stopwatch (the functions' time), the demo stopwatch (the
// run's end) and the beat clock's zero (MusicStartTick) all take the same zero,
// read once from the clock, and when playFrom is given the sound is heard from
// ticks on (ZEB_Soundtrack::PlayFrom); null leaves the sound as it is (paused,
// held for a drag, or already there). Boxes keep their state. engine is the open
// demo's (DemoEngine), or a test's own. The author mode's transport, its reload,
// the key editor, the timeline's clicks and the sync link move time through it;
// besides it only the soundtrack's start writes MusicStartTick.
void SetDemoTime(ZEB_DemoEngine& engine, int32_t ticks, ZEB_Soundtrack* playFrom);

// The author mode's reload, in two steps so that it loads beside the running
// engine: LoadDemoBeside reads Engine.ini again and loads its script into a new
// engine, touching nothing of the open demo (it may run on another thread; its
// loading errors come back in *problem, all it made released);
// TakeOverLoadedDemo, between two frames, has the new engine go on at the running
// one's time (SetDemoTime) with its soundtrack and releases the old one. Each 0; or 1 with the
// reason in *problem (Duration not a length, a script that does not load), the
// running demo unchanged and the loaded engine released.
struct ZEB_LoadedDemo {
    ZEB_DemoSettings settings;
    ZEB_DemoEngine* engine = nullptr;
};
int LoadDemoBeside(ZEB_LoadedDemo* loaded, ZEB_CheckProblem* problem);
int TakeOverLoadedDemo(ZEB_LoadedDemo* loaded, ZEB_CheckProblem* problem);

// Releases, each if it exists, the engine (which stops the soundtrack), the screen
// surface and the settings. Safe to call again.
void CloseDemo();
