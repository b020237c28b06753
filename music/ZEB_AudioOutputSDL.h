// The audio output's device for the player: SDL2 audio in queue mode. Kept out
// of the core library; only the player links it.
#pragma once

#include "music/ZEB_AudioOutput.h"

// A new, unopened SDL audio device. For SetAudioBackend.
ZEB_AudioDevice* CreateSDLAudioDevice();
