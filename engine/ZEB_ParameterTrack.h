// A parameter of a wiring line turned into a keys track, as the author mode's N
// does it: a keys file NAME.keys with one step key holding the parameter's value,
// "ZEB_FnctKeys NAME "NAME.keys"" added to the script's function section, and the
// parameter's word on its wiring line replaced by NAME. A pure edit of the
// script's text: its comments, blank lines and line ends stay as they are.
#pragma once

#include <functional>
#include <string>

class ZEB_DemoEngine;

struct ZEB_ParameterTrack {
    std::string name;     // the new function's, the box's name and the parameter's number
    std::string keysFile; // NAME.keys
    std::string keysText; // its one key
    std::string script;   // the script's new text
};

// For parameter k of wiring line `line` (an index of engine, loaded from
// scriptText) with value at row (pattern x 64 + row): "" with *made set, else why
// it cannot be done (a gate, a parameter already reading a keys function, a line
// or section the text no longer holds). taken tells a file name in use; the name
// never clashes with a function or such a file.
std::string MakeParameterTrack(const ZEB_DemoEngine& engine, const std::string& scriptText, int line, int k,
                               double value, int row, const std::function<bool(const std::string&)>& taken,
                               ZEB_ParameterTrack* made);
