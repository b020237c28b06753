// The demo's picture: the script's "OUT" surface, the player's frame and the
// renderer's output are all this size.
#pragma once

constexpr int ScreenWidth = 512;
constexpr int ScreenHeight = 256;
