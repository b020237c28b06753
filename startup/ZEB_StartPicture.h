// The start picture: shown while the script loads, then faded to black before the
// demo starts (the player and the web page).
#pragma once

#include <cstdint>
#include <string>

class ZEB_Surface;
struct ZEB_Setting;

// Loads fileName as the start picture into picture: empty when it is a 512 x 256
// JPEG, else why it is not one ("not a JPEG file (PNG signature)").
std::string StartPictureProblem(const char* fileName, ZEB_Surface* picture);
// The start picture the setting names: a new 512 x 256 surface, black (with a
// line on standard error naming the setting and why, after "program: ") when the
// name is empty, the file cannot be read, or its size is not 512 x 256.
ZEB_Surface* LoadStartPicture(const ZEB_Setting& startImage, const char* program);

// The fade's brightness level after ticks since it began: 255 at 0, falling 0.765
// per tick; the fade's last frame is the first at or below StartFadeEndLevel.
float StartFadeLevel(uint32_t ticks);
constexpr float StartFadeEndLevel = -96.0f;
// The brightness factor of a level: truncated toward zero, 0 for negative levels.
unsigned StartFadeFactor(float level);
