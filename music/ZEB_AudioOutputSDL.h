// The audio output's device for the player: SDL2 audio in queue mode. Kept out
// of the core library; only the player links it.
#pragma once

#include "music/ZEB_AudioOutput.h"

// A new, unopened SDL audio device: the player's ZEB_Services::audio.
ZEB_AudioDevice* CreateSDLAudioDevice();
