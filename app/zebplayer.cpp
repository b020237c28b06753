// zebplayer: plays the demo in the current folder (Engine.ini, its script and
// media) full screen with its soundtrack, or in the author mode. Installs the
// player's services (a wall clock, the MP3 soundtrack, SDL's display and audio),
// then runs the player.
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Services.h"
#include "display/ZEB_DisplaySDL.h"
#include "music/ZEB_AudioOutputSDL.h"
#include "music/ZEB_Music.h"
#include "player/ZEB_Player.h"

#include <cstdio>

namespace {
constexpr const char* Version = "zebplayer 1.0";

// Counts from the program's start; outlives the exit handler.
ZEB_WallClock WallClock;
} // namespace

int main(int argc, char** argv)
{
    InstallAllocationFailureHandler();
    ZEB_PlayerOptions options;
    if (ParsePlayerArguments(argc, argv, &options) != 0) return 2;
    if (options.help) {
        std::fputs(PlayerHelp(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", Version);
        return 0;
    }
    // The worker threads start here, before anything loads.
    InstallServices({.clock = &WallClock,
                     .soundtrack = Mp3Soundtrack(),
                     .display = CreateSDLDisplayPlatform,
                     .audio = CreateSDLAudioDevice,
                     .workerThreads = options.threads});
    return PlayerMain(options);
}
