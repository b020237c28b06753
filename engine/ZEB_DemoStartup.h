// Start-up steps the player and the offline renderer share: the screen surface,
// the engine with the script Engine.ini names, the start picture, and the release
// of it all at the end of a run.
#pragma once

#include "base/ZEB_Soundtrack.h"

#include <cstdint>
#include <string>
#include <vector>

class QN_INI;
class ZEB_DemoEngine;
class ZEB_Surface;

// Program-wide objects of a run, null until made.
extern ZEB_DemoEngine* DemoEngine;
extern ZEB_Surface* ScreenSurface; // 512 x 256, the script's "OUT"

// The demo's length from "Duration" in "[OPTIONS]" of Configuration: a positive
// number of seconds (at most LongestDemoSeconds), or "music" for the length of
// the installed soundtrack's sound; DefaultDemoSeconds when the key is missing. 0 with
// *seconds set; 1 with a one-line message naming the setting in error (errorSize
// bytes, beginning with the setting's place), *seconds left alone.
int ReadDemoDuration(double* seconds, char* error, int errorSize);

// The screen surface: set up from "512 256" and cleared to black.
void CreateScreenSurface();
// Creates the engine and loads the script named in Engine.ini; a script that cannot
// be read or is invalid ends the program with its message.
void LoadDemoScript();

// "Engine.ini:LINE: [SECTION] Key" of a setting of Configuration, for messages; the
// line is left out when the key is missing, and is the section's when only it is there.
std::string SettingPlace(const char* section, const char* key);

// Loads fileName as the start picture into picture: empty when it is a 512 x 256
// JPEG, else why it is not one ("not a JPEG file (PNG signature)").
std::string StartPictureProblem(const char* fileName, ZEB_Surface* picture);
// The start picture from a JPEG file: a new 512 x 256 surface, black (with a line
// on standard error naming the setting and why) when the name is empty, the file
// cannot be read, or its size is not 512 x 256.
ZEB_Surface* LoadStartPicture(const char* fileName);

// The start picture's fade: its brightness level after ticks (50 per second) since
// it began, 255 at 0 and falling 0.765 per tick; the fade's last frame is the first
// at or below StartFadeEndLevel.
float StartFadeLevel(uint32_t ticks);
constexpr float StartFadeEndLevel = -96.0f;
// The brightness factor of a level: truncated toward zero, 0 for negative levels.
unsigned StartFadeFactor(float level);

// Releases, each if it exists, the engine (which stops the soundtrack) and the
// screen surface. Safe to call again.
void ReleaseDemo();

// What cannot work in the "[ZEB_ZIK]" settings of a configuration, one sentence
// each after the setting's place ("Engine.ini:7: [ZEB_ZIK] BPM = 0: ..."; empty when
// all is well): a BPM that is not a positive finite number (the
// tracker functions would freeze or run wild), a Type that is not a whole number,
// Type 1 without a FileName. The run goes on with such settings; the programs
// report them at start and the checker lists them.
std::vector<std::string> SoundtrackSettingProblems(QN_INI* configuration);
// The soundtrack the "[ZEB_ZIK]" settings of a configuration choose: an MP3 for
// Type 1, the tempo of BPM (140 when missing); none for a null configuration.
ZEB_SoundtrackChoice SoundtrackChoiceOf(QN_INI* configuration);
// Each problem of the installed Configuration on standard error, after "<program>: ".
void ReportSoundtrackSettingProblems(const char* program);
