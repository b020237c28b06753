// ZEB_FnctKeys: the value of a keys file (ZEB_KeyTrack) at the current row
// position of the beat clock, p = time x MusicTempo / 7.5 (8 rows a beat) in
// double, within the row the beat clock shows (RowPositionAtSeconds), and rounded
// once to float. Parameter text: the file's name in double quotes, a path inside
// the demo folder.
#pragma once

#include "functions/ZEB_Fonction.h"
#include "functions/ZEB_KeyTrack.h"

#include <string>

class ZEB_FnctKeys : public ZEB_Fonction {
public:
    // Reads the keys file. A name that is not quoted or leaves the demo folder, a
    // file that cannot be read and every bad line are reported on standard error,
    // "FILE:LINE: reason" each, and end the program.
    int ReadParameters(const char* text) override;
    float GetValue() override { return value; }
    void Update(float time) override;

    // The value Update would give at engine time in seconds, without keeping it:
    // for views that draw the curve at many times.
    float ValueAt(float time) const;
    // The row position the keys are read at, engine time in seconds:
    // time x MusicTempo / 7.5, within the beat clock's row.
    static double RowPosition(float time);

    // Reads the quoted file name of a parameter text into fileName: "" when the
    // name can be used, else why not.
    static std::string ReadFileName(const char* text, std::string* fileName);

    std::string fileName;
    ZEB_KeyTrack track;
    float value = 0.0f;
};
