// The demo player's run, from Engine.ini to the last frame: start picture, script
// loading, the fade to black, the engine start and the frame loop, over the
// display's interface; and the exit handler that releases it all at any end.
#pragma once

#include "display/ZEB_Display.h"

#include <cstdint>

// The player's display, null until open, and its picture, which points at the
// screen surface's pixels. The exit handler releases them with the demo.
extern DisplayContext* Display;
extern DisplayPicture FramePicture;

// Releases the demo (ReleaseDemo) and then the display. Registered with atexit;
// safe to call again.
void ReleaseAtExit();

// The whole run in the current folder. Registers ReleaseAtExit (once per process),
// reads Engine.ini into Configuration, and returns 0 after a normal run or -1 when
// the display cannot be opened. Fatal errors end the process.
int PlayerMain();
