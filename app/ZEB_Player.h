// The demo player's run, from Engine.ini to the last frame: start picture, script
// loading, the fade to black, the engine start and the frame loop, over the
// display's interface; and the exit handler that releases it all at any end.
#pragma once

#include "display/ZEB_Display.h"

#include <cstdint>

class ZEB_DemoEngine;
class ZEB_Surface;

// Program-wide objects of the run, null until made. The exit handler releases them.
extern ZEB_DemoEngine* DemoEngine;
extern ZEB_Surface* ScreenSurface; // 512 x 256, the script's "OUT"
extern DisplayContext* Display;
extern DisplayPicture FramePicture; // points at the screen surface's pixels

constexpr int ScreenWidth = 512;
constexpr int ScreenHeight = 256;
// Demo stopwatch seconds after which the run ends (14151 ticks; 14150 still render).
constexpr double RunLimitSeconds = 283.0;

// Releases, each if it exists, the engine (which stops the soundtrack), the
// screen surface and the display. Registered with atexit; safe to call again.
void ReleaseAtExit();

// The whole run in the current folder. Registers ReleaseAtExit (once per process),
// reads Engine.ini into Configuration, and returns 0 after a normal run or -1 when
// the display cannot be opened. Fatal errors end the process.
int PlayerMain();

// The fade's brightness level after ticks (50 per second) since it began: 255 at
// 0, falling 0.765 per tick; the fade's last frame is the first at or below -96.
float StartFadeLevel(uint32_t ticks);
// The brightness factor of a level: truncated toward zero, 0 for negative levels.
unsigned StartFadeFactor(float level);

// Start-up steps the player and the offline renderer share. The screen surface:
// set up from "512 256" and cleared to black.
void CreateScreenSurface();
// Creates the engine and loads the script named in Engine.ini; a script that cannot
// be read or is invalid ends the program with its message.
void LoadDemoScript();

// The start picture from a JPEG file: a new 512 x 256 surface, black (with a line
// on standard error) when the name is empty, the file cannot be read, or its size
// is not 512 x 256.
ZEB_Surface* LoadStartPicture(const char* fileName);
