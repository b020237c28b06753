// zebrender --timeline: the table or the picture of when each wiring line draws.
// Both are made while the gates are evaluated, so that the memory they take does
// not grow with the demo's length, and both are guarded as the frame outputs are:
// the file is opened before any work (a missing folder is refused then), written
// under a temporary name, and a stopped run removes it.
#pragma once

#include "render/ZEB_OutputGuard.h"

#include <cstdio>
#include <string>
#include <vector>

class ZEB_DemoEngine;
struct ZEB_Timeline;

class ZEB_TimelineOutput final : public ZEB_GuardedOutput {
public:
    // Opens the temporary file of fileName, guarded until
    // the output is destroyed; Opened() says whether that worked (the reason is
    // then on standard error). Destroyed unfinished, the output is abandoned.
    explicit ZEB_TimelineOutput(std::string fileName);
    ~ZEB_TimelineOutput();
    bool Opened() const { return part != nullptr; }

    // A .png picture, else a .tsv table.
    bool Picture() const { return picture; }

    // Evaluates engine's gates over lanes (from TimelineLanes, switches marked)
    // into the file and gives it its name; a picture's bars are coloured by heat
    // (one per lane, or none), its sound lane drawn from soundPeaks (as
    // WriteTimelinePng takes them). 0, or 1 after a line on standard error.
    int Write(ZEB_DemoEngine& engine, const ZEB_Timeline& lanes, const std::vector<double>& heat,
              std::vector<float> soundPeaks);

    void Abandon() override;

private:
    int WriteTable(ZEB_DemoEngine& engine, const ZEB_Timeline& lanes);
    int WritePicture(ZEB_DemoEngine& engine, const ZEB_Timeline& lanes, const std::vector<double>& heat,
                     std::vector<float> soundPeaks);
    // The file's final name, unless abandoned; 0, or 1 after a line.
    int Rename();
    int Failed(const char* why);

    std::string fileName, partName;
    bool picture;
    std::FILE* part = nullptr;
    ZEB_WriteGate gate;
    bool finished = false;
};
