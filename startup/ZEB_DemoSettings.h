// Engine.ini read once into one record: every setting a program uses, each with
// the line it stands on, and the soundtrack they choose. Nothing else in the
// programs reads Engine.ini's sections.
#pragma once

#include "base/ZEB_Problem.h"
#include "base/ZEB_Soundtrack.h"

#include <string>
#include <vector>

// One setting as the file gives it.
struct ZEB_Setting {
    std::string name;   // "[SECTION] Key"
    bool given = false; // the key is in the file
    std::string value;  // its text; "" when missing
    int line = 0;       // its line; the section's when only that is there; 0 when neither is
    std::string place;  // "Engine.ini:LINE: [SECTION] Key", for messages
};

struct ZEB_DemoSettings {
    std::string fileName;       // the file read ("Engine.ini")
    ZEB_Setting startImage;     // [OPTIONS] StartImage: the start picture, a 512 x 256 JPEG
    ZEB_Setting duration;       // [OPTIONS] Duration: seconds, or "music"
    ZEB_Setting script;         // [ZEB_SCRIPT] FileName
    ZEB_Setting soundtrackType; // [ZEB_ZIK] Type: 1 plays the MP3 file
    ZEB_Setting soundtrackFile; // [ZEB_ZIK] FileName
    ZEB_Setting tempo;          // [ZEB_ZIK] BPM
    // What they choose: an MP3 when Type reads as 1, at BPM's tempo (140 when it is
    // missing or no number), the file named at soundtrackFile's place.
    ZEB_SoundtrackChoice soundtrack;
    // What the file holds that no program reads, for the check's hints: a section
    // that is none of the above ("[OPTION]"), a key of one of theirs that is none of
    // theirs ("[ZEB_ZIK] BMP").
    std::vector<ZEB_Setting> unread;
};

// The settings the programs read, in the record's order.
std::vector<const ZEB_Setting*> KnownSettings(const ZEB_DemoSettings& settings);

// Reads fileName. A file that is missing or not an INI file ends the program with
// the reader's message ("Fichier Engine.ini introuvable!!", status 1).
ZEB_DemoSettings ReadDemoSettings(const char* fileName = "Engine.ini");

// The demo's length from the Duration setting: a positive number of seconds (at
// most LongestDemoSeconds), or "music" for the length of soundtrack's sound (the
// settings' choice handed to it), capped likewise; DefaultDemoSeconds when the
// setting is missing. 0 with *seconds set; 1 with the error at the setting in
// *problem, *seconds left alone.
int DemoLengthSeconds(const ZEB_DemoSettings& settings, ZEB_Soundtrack* soundtrack, double* seconds,
                      ZEB_CheckProblem* problem);

// A problem of the setting: in the settings' file at its line, the message after
// its name ("[OPTIONS] Duration = 0: ...").
ZEB_CheckProblem SettingProblem(const ZEB_DemoSettings& settings, const ZEB_Setting& setting, ZEB_Severity severity,
                                const std::string& what);

// Type read as a whole number (no soundtrack when it is none); false when it is
// given but is not one.
bool SoundtrackTypeOf(const ZEB_DemoSettings& settings, int* type);
