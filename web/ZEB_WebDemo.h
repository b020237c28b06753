// The demo in the web module: the player's start-up (startup/ZEB_Demo.h) without
// display or sound device, on a clock the host sets (the page from its audio
// clock, the node renderer frame by frame), and the frame loop's steps for the host
// to call.
#pragma once

#include "base/ZEB_Clock.h"

#include <cstdint>

class ZEB_Surface;
struct ZEB_LineProfile;

// The tick count the demo sees (1/50 s); the host sets it before each step.
extern ZEB_VirtualClock WebClock;

// Opens the demo in the current folder on the web clock and soundtrack: clocks
// and random sequence reset, Engine.ini read, the screen surface made.
// framePeriodSeconds: the period of one displayed frame, for the script's loading;
// lineProfile, when not null, times every wiring line of each frame. 0; or 1 after the reason on standard error
// ("Engine.ini:3: error: ..."), nothing left open.
int WebOpenDemo(double framePeriodSeconds, ZEB_LineProfile* lineProfile = nullptr);
// The start picture of the settings (black when it cannot be read).
ZEB_Surface* WebLoadStartPicture();
// Creates the engine and loads the script; errors end the run with their message.
void WebLoadScript();
// Starts the engine (the soundtrack's start tick is the clock's tick now) and the
// demo stopwatch.
void WebStartDemo();
// Renders the next frame into the screen surface at the clock's tick; false, with
// nothing drawn, once the demo's length (Engine.ini's Duration) has passed.
bool WebRenderFrame();
// Closes the demo and takes the web services away.
void WebCloseDemo();

// The soundtrack the page plays: the MP3 file Engine.ini in the current folder
// chooses, else "". Read before the demo opens, so that the host can measure it.
const char* WebSoundtrackFile();
// The soundtrack's length as the host measured it (the page from the browser's
// decoding), for "Duration = music"; the web soundtrack reports it. Negative (the
// default): not known, and "music" cannot be measured.
void WebSetSoundtrackSeconds(double seconds);
