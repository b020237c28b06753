// zebplayer: plays the demo in the current folder (Engine.ini, its script and
// media) full screen with its soundtrack. Installs the wall clock and the SDL
// display and audio, then runs the player.
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "player/ZEB_Player.h"
#include "display/ZEB_DisplaySDL.h"
#include "music/ZEB_AudioOutputSDL.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* Version = "zebplayer 1.0";
constexpr const char* Usage = "usage: zebplayer [--help | --version]  (run it in a demo folder holding Engine.ini)";

// Counts from the program's start; outlives the exit handler.
ZEB_WallClock WallClock;
} // namespace

int main(int argc, char** argv)
{
    InstallAllocationFailureHandler();
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::printf("%s\n\n"
                        "Plays the demo in the current folder: Engine.ini names the start picture,\n"
                        "the script and the MP3 soundtrack. F or Space switch between full screen\n"
                        "and a window; Escape ends the run, as do a left click in full screen and\n"
                        "the window's close button.\n",
                        Usage);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("%s\n", Version);
            return 0;
        }
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }
    SetTickSource(&WallClock);
    SetDisplayBackend(CreateSDLDisplayPlatform);
    SetAudioBackend(CreateSDLAudioDevice);
    return PlayerMain();
}
