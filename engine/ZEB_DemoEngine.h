// ZEB_DemoEngine: the script engine. LoadScript reads the script file, creates the
// boxes, functions and surfaces it declares and resolves the names of every wiring
// line once; RenderFrame runs the lines in order every frame. The engine owns
// everything it creates.
#pragma once

#include "base/ZEB_Chrono.h"
#include "boxes/ZEB_FX_Generator.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "engine/ZEB_LineSwitches.h"
#include "engine/ZEB_ScriptReader.h"
#include "engine/ZEB_ScriptText.h"
#include "functions/ZEB_Fonction.h"
#include "surface/ZEB_Surface.h"

#include <cstdint>
#include <string>
#include <vector>

class ZEB_DemoEngine {
public:
    // Longest stored name, in characters; longer declared names are cut to it.
    static constexpr int MaxName = ZEB_MaxName;
    // The script is read whole and stays in memory for the whole run.
    static constexpr long long MaxScriptBytes = 16LL << 20;
    // All declared surfaces together, pictures included: 256 MB of pixels.
    static constexpr long long MaxSurfacePixels = 64LL << 20;

    ZEB_DemoEngine() = default;
    // Stops the soundtrack if this engine started it (or took it over), then deletes
    // the functions, the surfaces and the boxes created so far (so it also works
    // after a load that ended half-way).
    virtual ~ZEB_DemoEngine();
    ZEB_DemoEngine(const ZEB_DemoEngine&) = delete;
    ZEB_DemoEngine& operator=(const ZEB_DemoEngine&) = delete;

    // The state this engine's boxes share: fresh for each engine, so an engine built
    // beside a running one leaves the running one's alone.
    ZEB_SharedBoxState& BoxState() { return boxState; }

    // Call once. 0 loaded; 1 the file cannot be opened, sized, held or read in full;
    // 2 a section's opening or closing word, or "[CABLAGE]", is missing;
    // LoadErrorKept a declaration's loading error, kept by the thread's
    // ZEB_LoadAttempt (without one it ends the program). A listener, when given, is
    // told of every declaration and every resolved wiring line, in the order they
    // are read.
    static constexpr int LoadErrorKept = 3;
    int LoadScript(const char* fileName, ZEB_ScriptListener* listener = nullptr);

    // Starts the soundtrack, then sets the engine time to 0.
    void Start();
    // The author mode's start: the soundtrack from fromTicks on, ready to be paused
    // and moved, then the engine time set to fromTicks.
    void StartSeekable(int32_t fromTicks);
    // Takes over running's soundtrack, which this engine then stops at its end
    // instead of running's. For a reload, which then sets this engine to the
    // running one's time (SetDemoTime, startup/ZEB_Demo.h).
    void TakeOverSoundtrack(ZEB_DemoEngine& running);

    // Engine time in ticks of 1/50 s (TickCount since the start tick, unsigned).
    int32_t TimeTicks() const;
    // Moves the engine time to ticks now; the next frame's functions read it. The
    // demo's time moves through SetDemoTime, which moves the other clocks with it.
    void SetTimeTicks(int32_t ticks);
    // The engine time's zero: the tick count at which it read 0.
    void SetTimeZero(int32_t tick);

    // One frame: beat clock, function updates, then every wiring line in order; a
    // line naming an undeclared box or output ends the program when it is reached.
    // screen is the surface the wiring calls "OUT". Allocates nothing (but for the
    // first frame an installed line profile sees). After a load that failed, only
    // the clocks and functions move.
    void RenderFrame(ZEB_Surface* screen);

    // The wiring lines as loaded, in script order, remarks left out.
    struct LineView {
        int scriptLine;    // 1-based line of the script file
        int box;           // the box's index; -1 when the line names no declared box
        int functionCount; // the parameters the line gives, from LineFunction(index, 0)
        int group;         // lines after the same remark line share a group, from 0
        bool runs;         // not switched off (SwitchLines)
    };
    int WiringLineCount() const { return static_cast<int>(wiring.size()); }
    LineView WiringLine(int index) const;
    // The function index of parameter k of wiring line index.
    int LineFunction(int index, int k) const;

    // Mutes and solos, by script line (ZEB_LineSwitches): a line switched off is
    // skipped by every frame as though it were not written. Kept until the next call.
    void SwitchLines(const ZEB_LineSwitches& switches);
    // Why switches cannot all be kept: "--mute 12: line 12 of demo.txt holds no
    // wiring line" for the first muted, then soloed, line that holds none; empty
    // when each holds one.
    std::string UnwiredSwitch(const ZEB_LineSwitches& switches) const;

    // The functions as a frame at demo tick ticks sees them, the beat clock and the
    // engine time both at ticks, without drawing or moving a clock: the timeline's
    // step. The next RenderFrame sets them from its own time again.
    void UpdateFunctionsAt(int32_t ticks);
    // The same for only the functions some wiring line's gate reads: all that
    // LineGatesOpen needs, for a timeline of many ticks.
    void UpdateGateFunctionsAt(int32_t ticks);
    // With the functions as they are now: every gate of wiring line index's box is
    // open (its box would draw). False for a line naming no declared box.
    bool LineGatesOpen(int index);
    // Some wiring line's gate reads function (an index): it decides whether that
    // line draws.
    bool GateReads(int function) const;
    // Parameter k of wiring line index is one of its box's gates.
    bool ParameterIsGate(int index, int k) const;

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
    const char* BoxName(int index) const { return boxNames.Name(index); }
    const char* FunctionName(int index) const { return functionNames.Name(index); }
    const char* SurfaceName(int index) const { return surfaceNames.Name(index); }

    // The script text (null before a file is read) and the file's line (from 1)
    // holding the character at offset.
    const ZEB_ScriptText* Script() const { return script; }
    int ScriptLineAt(int offset) const { return lineNumbers.LineAt(offset); }

private:
    // A wiring line as RenderFrame runs it. Remarks are not kept.
    struct WiredLine {
        int scriptLine;
        int box;                   // -1: the line ends the program, naming boxWord
        int output;                // a surface index, ZEB_ScreenSurface or ZEB_NoSurface
        int firstWired;            // inputs, then functions, from wired[firstWired]
        int inputCount, functionCount;
        ZEB_WordSpan boxWord, outputWord;
        int group;
        bool runs;
    };

    // Creates and sets up the object a declaration names and adds it to the tables.
    void Declare(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration);
    void ResolveWiring();
    // wiredFunctions from line's parameters, null after them.
    void GatherFunctions(const WiredLine& line);
    void UpdateFunctions(float seconds);
    // "file:line" of the character at offset, and "file:line: kind 'name' (keyword)"
    // of the declaration whose keyword is there.
    std::string Place(int offset) const;
    std::string DeclarationAt(ZEB_DeclarationKind kind, int offset) const;
    // Why a section did not end: on standard error, at the declaration that took its
    // closing word, or else at its opening word; strayKeyword: the offset of the
    // keyword the section's reading ended on, -1 at the end of the text.
    void ExplainUnclosedSection(ZEB_DeclarationKind kind, const ZEB_SectionProgress& progress, int strayKeyword);
    void ExplainUnknownType(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration);

    ZEB_Chrono chrono;                  // engine time of the functions
    bool stopsSoundtrack = false;       // started it or took it over
    std::string scriptFile;             // as LoadScript was given it, for messages
    char* scriptBytes = nullptr;        // the file followed by four NUL bytes
    ZEB_ScriptText* script = nullptr;   // reading state over scriptBytes
    ZEB_ScriptListener* listener = nullptr; // while loading
    ZEB_SharedBoxState boxState;            // handed to every box, which it outlives
    std::vector<ZEB_FX_Generator*> boxes;
    std::vector<ZEB_BoxGates> boxGates; // same index as boxes
    std::vector<ZEB_Fonction*> functions;
    std::vector<ZEB_Surface*> surfaces;
    ZEB_NameIndex boxNames, functionNames, surfaceNames; // same index as their object
    ZEB_LineNumbers lineNumbers;
    int wiringStart = -1;               // just after the word "[CABLAGE]"; -1 until found
    long long surfacePixels = 0;        // all declared surfaces so far, against MaxSurfacePixels
    std::vector<WiredLine> wiring;      // in line order
    std::vector<int> wired;             // the lines' input surfaces and functions
    std::vector<int> gateFunctions;     // each function a line's gate reads, once

    // Working storage of RenderFrame, reused for every line.
    char word[MaxName + 1] = {};
    ZEB_Surface* wiredInputs[ZEB_FX_Generator::MaxWired] = {};
    ZEB_Fonction* wiredFunctions[ZEB_FX_Generator::MaxWired] = {};
};
