// The display's windowing system for the player: SDL2. Kept out of the core
// library; only the player links it.
#pragma once

#include "display/ZEB_Display.h"

// Initialises SDL video and returns its platform, or null with SDL's reason on
// standard error: the player's ZEB_Services::display.
ZEB_DisplayPlatform* CreateSDLDisplayPlatform();
