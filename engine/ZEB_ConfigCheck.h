// The Engine.ini half of "zebrender --check": what the player reads from the
// configuration, checked before anything plays.
#pragma once

#include <cstdio>
#include <string>

// Why a soundtrack's first frames do not decode, empty when they do: the decoder
// lives above this layer, so the caller hands it in.
using ZEB_SoundtrackProbe = std::string (*)(const char* fileName);

// Checks the installed Configuration as the player reads it: the script's, the
// start picture's and the soundtrack's settings name files that exist under exactly
// those names (a name differing only in case is named), the start picture is a
// 512 x 256 JPEG, the soundtrack decodes (through probe, when given), Duration and
// the [ZEB_ZIK] settings hold values the run can use. Writes one line
// "Engine.ini:LINE: problem" to report for each; returns how many. scriptReadable:
// whether the script named can be opened, so that it can be checked next.
int CheckConfiguration(ZEB_SoundtrackProbe probe, std::FILE* report, bool* scriptReadable);
