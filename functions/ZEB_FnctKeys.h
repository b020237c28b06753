// ZEB_FnctKeys: the value of a keys file (ZEB_KeyTrack) at the current row
// position of the beat clock, p = time x MusicTempo / 7.5 (8 rows a beat) in
// double, within the row the beat clock shows (RowPositionAtSeconds), and rounded
// once to float. Parameter text: the file's name in double quotes, a path inside
// the demo folder.
#pragma once

#include "functions/ZEB_Fonction.h"
#include "functions/ZEB_KeyTrack.h"

#include <memory>
#include <string>

class ZEB_FnctKeys : public ZEB_Fonction {
public:
    // Reads the keys file. A name that is not quoted or leaves the demo folder, a
    // file that cannot be read and every bad line are reported on standard error,
    // "FILE:LINE: reason" each, and end the program. A file that does not exist
    // yet gives a track without keys (FileMissing; the check warns of it).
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
    // Where a write of the keys file name must go, and whether it may be written
    // (ZEB_KeyTrack::WriteTarget, which every save of a track goes through).
    static std::string WriteTarget(const std::string& name, std::string* target)
    {
        return ZEB_KeyTrack::WriteTarget(name, target);
    }
    // Where the first write of a keys file that does not exist yet goes: its name
    // inside the demo folder, the folder it names in there resolved. "" with
    // *target set, else why not (the name leads to a file or a link after all, or
    // its folder lies outside the demo folder or is missing).
    static std::string CreateTarget(const std::string& name, std::string* target);
    // The file did not exist when the function was read: its track holds no keys.
    bool FileMissing() const { return fileMissing; }

    // The keys as read or last written: one track for every function of an engine
    // that reads the file, never changed in place; an edit puts a new one in.
    const ZEB_KeyTrack& Track() const { return *track; }
    void SetTrack(std::shared_ptr<const ZEB_KeyTrack> keys) { track = std::move(keys); }
    const std::shared_ptr<const ZEB_KeyTrack>& SharedTrack() const { return track; }

    std::string fileName;
    float value = 0.0f;

private:
    bool fileMissing = false;
    std::shared_ptr<const ZEB_KeyTrack> track = std::make_shared<const ZEB_KeyTrack>();
};
