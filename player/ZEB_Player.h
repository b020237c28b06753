// The demo player's run, from Engine.ini to the last frame: start picture, script
// loading, the fade to black, the engine start and the frame loop, over the
// display's interface; and the exit handler that releases it all at any end. With
// --edit it is the author mode: time keys, the overlay and live reload.
#pragma once

#include "base/ZEB_Options.h"
#include "display/ZEB_Display.h"

#include <cstdint>
#include <string>
#include <vector>

// The player's display, null until open, and its picture, which points at the
// screen surface's pixels. The exit handler releases them with the demo.
extern DisplayContext* Display;
extern DisplayPicture FramePicture;

// The command line. Without options the run is the plain one.
struct ZEB_PlayerOptions {
    std::string demoFolder;   // --demo DIR: entered before anything is read
    bool edit = false;        // --edit: the author mode
    bool sync = false;        // --sync [HOST:PORT]: keys from a sync editor (implies --edit)
    std::string syncHost;
    uint16_t syncPort = 0;
    bool noIntro = false;     // --no-intro: no start picture, no fade
    bool window = false;      // --window: start in the desktop window
    int32_t fromTicks = 0;    // --from S, in ticks of 1/50 s
    bool fromPattern = false; // --pattern P[:R] given
    int pattern = 0;
    int row = 0;
    int threads = 0;          // --threads N: worker threads for the pictures; 0: the default
    std::vector<int64_t> mute; // --mute L,L...: script lines of wiring lines to skip
    std::vector<int64_t> solo; // --solo L,L...: the only wiring lines to run
    bool help = false;
    bool version = false;
};

// zebplayer's options, one row each: the command line is read, and --help
// written, from it.
const ZEB_OptionTable<ZEB_PlayerOptions>& PlayerOptionTable();
// 0 with options set; 2 with the reason and the usage lines on standard error.
int ParsePlayerArguments(int argc, const char* const* argv, ZEB_PlayerOptions* options);
// The --help text, the usage lines first.
const char* PlayerHelp();

// Closes the demo (CloseDemo) and then the display. Registered with atexit;
// safe to call again.
void ReleaseAtExit();
// The soundtrack the author mode's check measures and tries the demo's with: the
// installed one's twin, since the check runs beside it (Mp3CheckingSoundtrack).
class ZEB_Soundtrack;
ZEB_Soundtrack* CheckingSoundtrack();

// The whole run in the current folder (or options.demoFolder), over the installed
// services. Registers ReleaseAtExit (once per process), opens the demo, and
// returns 0 after a normal run, 1 when the demo folder or Engine.ini's "Duration"
// is unusable, or -1 when the display cannot be opened. Fatal errors end the
// process (in the author mode, not those of a reload).
int PlayerMain(const ZEB_PlayerOptions& options);
int PlayerMain();
