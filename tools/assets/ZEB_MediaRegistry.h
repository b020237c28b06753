// The table of media generators: each Media<Family>.cpp registers one with a
// static ZEB_MediaGenerator, so adding a scene's media edits no shared file.
#pragma once

#include <string>

// Writes the family's files into folder; returns 0 on success.
using ZEB_MediaMaker = int (*)(const std::string& folder);

class ZEB_MediaGenerator {
public:
    // Registers make under family (a static object's constructor: runs before main).
    ZEB_MediaGenerator(const char* family, ZEB_MediaMaker make);
};

// Runs every registered generator in the order of their family names, whatever
// the order of static initialisation. Returns 0, or 1 at the first failure.
int MakeAllMedia(const std::string& folder);
