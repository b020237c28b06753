// The offline renderer behind zebrender: runs a demo folder without a screen or a
// sound card on a virtual clock, frame k at tick floor(k x 50 / fps), and hands the
// frames to the sinks the options ask for (PNG files, a video, a contact sheet).
#pragma once

#include "render/ZEB_RenderOptions.h"

// The whole run, in options.demoFolder, to the end of the demo Engine.ini's
// "Duration" sets. Returns the exit status: 0 done; 1 when the folder cannot be
// entered, Duration is not a length, or an output cannot be written; 2 when an output is
// asked for and the options select no frame. Errors of Engine.ini, the script and
// the soundtrack end the process with the player's messages and status. Outputs
// not finished when the run fails, a fatal error ends the process or a signal
// (SIGINT, SIGTERM, SIGHUP) stops it leave no file behind. With options.profile,
// a good run ends with its profile on standard output.
int RunOfflineRender(const ZEB_RenderOptions& options);
