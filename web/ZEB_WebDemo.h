// The demo in the web module: the player's start-up without display or sound
// device, on a clock the host sets (the page from its audio clock, the node
// renderer frame by frame), and the frame loop's steps for the host to call.
#pragma once

#include "base/ZEB_Clock.h"

#include <cstdint>

class ZEB_Surface;

// The tick count the demo sees (1/50 s); the host sets it before each step.
extern ZEB_VirtualClock WebClock;

// In the current folder: installs the clock, resets the shared random sequence
// and the beat clock, reads Engine.ini, creates the screen surface and installs
// the web soundtrack. framePeriodSeconds: the period of one displayed frame.
void WebOpenDemo(double framePeriodSeconds);
// The start picture of "[OPTIONS]" "StartImage" (black when it cannot be read).
ZEB_Surface* WebLoadStartPicture();
// Creates the engine and loads the script; errors end the run with their message.
void WebLoadScript();
// Starts the engine (the soundtrack's start tick is the clock's tick now) and the
// demo stopwatch.
void WebStartDemo();
// Renders the next frame into the screen surface at the clock's tick; false, with
// nothing drawn, once the demo's 283 seconds have passed.
bool WebRenderFrame();
// Releases the engine, the screen surface and the configuration.
void WebCloseDemo();

// The soundtrack the page plays: "[ZEB_ZIK]" "FileName" when "Type" is 1, else "".
const char* WebSoundtrackFile();
