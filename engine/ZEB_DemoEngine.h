// ZEB_DemoEngine: the script engine. LoadScript reads the script file, creates the
// boxes, functions and surfaces it declares and finds the wiring; RenderFrame
// interprets the wiring anew every frame. The engine owns everything it creates.
#pragma once

#include "base/ZEB_Chrono.h"
#include "boxes/ZEB_FX_Generator.h"
#include "engine/ZEB_ScriptText.h"
#include "functions/ZEB_Fonction.h"
#include "surface/ZEB_Surface.h"

#include <string>
#include <vector>

class ZEB_DemoEngine {
public:
    // Longest stored name, in characters; longer declared names are cut to it.
    static constexpr int MaxName = 255;
    // The script is read whole and stays in memory for the whole run.
    static constexpr long long MaxScriptBytes = 16LL << 20;
    // All declared surfaces together, pictures included: 256 MB of pixels.
    static constexpr long long MaxSurfacePixels = 64LL << 20;

    ZEB_DemoEngine() = default;
    // Stops the soundtrack, then deletes the functions, the surfaces and the boxes
    // created so far (so it also works after a load that ended half-way).
    virtual ~ZEB_DemoEngine();
    ZEB_DemoEngine(const ZEB_DemoEngine&) = delete;
    ZEB_DemoEngine& operator=(const ZEB_DemoEngine&) = delete;

    // Call once. 0 loaded; 1 the file cannot be opened, sized, held or read in full;
    // 2 a section's opening or closing word, or "[CABLAGE]", is missing. Errors inside
    // declarations end the program.
    int LoadScript(const char* fileName);

    // Starts the soundtrack, then sets the engine time to 0.
    void Start();

    // One frame: beat clock, function updates, then every wiring line in order.
    // screen is the surface the wiring calls "OUT". Allocates nothing. After a load
    // that failed, only the clocks and functions move.
    void RenderFrame(ZEB_Surface* screen);

    // Index of the first declared entry of the kind named exactly name, or -1.
    int FindBox(const char* name) const;
    int FindFunction(const char* name) const;
    int FindSurface(const char* name) const;

    // Read access to what the script declared, in declaration order.
    int BoxCount() const { return static_cast<int>(boxes.size()); }
    int FunctionCount() const { return static_cast<int>(functions.size()); }
    int SurfaceCount() const { return static_cast<int>(surfaces.size()); }
    ZEB_FX_Generator* Box(int index) const { return boxes[index]; }
    ZEB_Fonction* Function(int index) const { return functions[index]; }
    ZEB_Surface* Surface(int index) const { return surfaces[index]; }
    const char* BoxName(int index) const { return boxNames[index].c_str(); }
    const char* FunctionName(int index) const { return functionNames[index].c_str(); }
    const char* SurfaceName(int index) const { return surfaceNames[index].c_str(); }

private:
    int ParseBoxSection();
    int ParseFunctionSection();
    int ParseSurfaceSection();
    int FindWiring();
    // Moves the reading position just past the next word equal to target, searching
    // from the start of the text; non-zero when there is none.
    int SeekWord(const char* target);
    // Takes the next word of the current wiring line into word; false when it is
    // longer than a name can be (it then matches nothing).
    bool TakeWord(ZEB_ScriptText& line);

    ZEB_Chrono chrono;                  // engine time of the functions
    char* scriptBytes = nullptr;        // the file followed by four NUL bytes
    ZEB_ScriptText* script = nullptr;   // reading state over scriptBytes
    std::vector<ZEB_FX_Generator*> boxes;
    std::vector<ZEB_Fonction*> functions;
    std::vector<ZEB_Surface*> surfaces;
    std::vector<std::string> boxNames, functionNames, surfaceNames; // same index as their object
    int wiringStart = -1;               // just after the word "[CABLAGE]"; -1 until found

    // Working storage of the loader and of RenderFrame, reused for every line.
    char line[ZEB_ScriptText::MaxLine + 1] = {};
    char word[MaxName + 1] = {};
    bool wordFits = true;
    ZEB_Surface* wiredInputs[ZEB_FX_Generator::MaxWired] = {};
    ZEB_Fonction* wiredFunctions[ZEB_FX_Generator::MaxWired] = {};
};
