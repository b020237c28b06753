// The script check: the per-box needs table, a second reading of the declaration
// sections for keywords and line numbers, and one pass over the wiring that
// resolves names exactly as ZEB_DemoEngine::RenderFrame does.
#include "engine/ZEB_ScriptCheck.h"

#include "base/ZEB_FatalError.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_ScriptText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Need = ZEB_SurfaceNeed;

constexpr Need AnySize{};
constexpr Need Screen{Need::AtLeast, 512, 256};
constexpr Need Texture256{Need::AtLeast, 256, 256};
constexpr Need Covering{Need::CoversOutput, 0, 0};

// The first word of a sprite's (and an animator's) text is its mode; "vague" goes through the wobble,
// which works on a 512 x 256 output from a source 512 wide.
bool SpriteWobbles(const char* text)
{
    char word[256] = "";
    return std::sscanf(text, "%255s", word) == 1 && std::strcmp(word, "vague") == 0;
}

// "file mode radial": modes 0 (wireframe) and 1 (flat) never look at input 0.
bool ObjectIsMapped(const char* text)
{
    char file[ZEB_ScriptText::MaxLine + 1] = "";
    int mode = 0;
    std::sscanf(text, "%2560s %d", file, &mode);
    return mode != 0 && mode != 1;
}

// Inputs and parameters each box type reads, and the sizes below which its Trace
// draws nothing; keep in step with the boxes (ScriptCheckTest renders some of them
// at the edge of each size). Where each row comes from:
//   utility boxes, blur, FD boxes, deformations, directional and radial blurs,
//   voxel and particle boxes: their rows of the box table in docs/scripting.md,
//   checked against the size tests at the top of their Trace;
//   sprite (modes, the wobble's sizes): boxes/ZEB_BoxSprite.cpp and the wobble's
//   contract in surface/ZEB_Surface.h;
//   lightning, dispersion, explosion, animator, 3D object, hail and parasitize:
//   the headers and Trace of boxes/ZEB_LightningBoxes, ZEB_ExplosionBoxes,
//   ZEB_BoxObjet3D and ZEB_HailBoxes (lightning: parameters 0-2 on 512 x 256;
//   dispersion: inputs 0 and 1 covering the output, parameters 0-1; explosion:
//   input 0 and output 512 x 256, parameters 0-2; animator: input 0, parameters
//   0-5 for its sprite; 3D object: parameters 0-7, 512 x 256 output, input 0 a
//   256 x 256 picture when mapped; hail: parameter 0 on 512 x 256; parasitize:
//   parameters 0-2, any size).
// The animator hands its sprite one frame of the strip, chosen by parameter 5: the
// wobble's needs are checked on the whole strip (a strip 512 wide with room for one
// 256-row frame), and the strip against one frame of the declared height
// (CheckWiring); the frame count is not checked.
const ZEB_BoxNeeds BoxNeeds[] = {
    {"ZEB_BoxClearSurface", nullptr, 0, 2, AnySize, {}},
    {"ZEB_BoxCopier", nullptr, 1, 2, AnySize, {Covering}},
    {"ZEB_BoxFader", nullptr, 0, 3, AnySize, {}},
    {"ZEB_BoxBlur", nullptr, 1, 2, Screen, {Screen}},
    {"ZEB_BoxFDTunnel", nullptr, 1, 2, Screen, {Texture256}},
    {"ZEB_BoxFDPlan", nullptr, 1, 3, Screen, {Texture256}},
    {"ZEB_BoxFDBoule", nullptr, 1, 3, Screen, {Texture256}},
    {"ZEB_BoxFDVoxel", nullptr, 1, 3, Screen, {Texture256}},
    {"ZEB_BoxDeformation", nullptr, 1, 5, Screen, {Screen}},
    {"ZEB_BouleDeforme", nullptr, 1, 4, Screen, {Screen}},
    {"ZEB_BoxEclair", nullptr, 0, 3, Screen, {}},
    {"ZEB_BoxDispersion", nullptr, 2, 2, AnySize, {Covering, Covering}},
    {"ZEB_Box_Explosion", nullptr, 1, 3, Screen, {Screen}},
    {"ZEB_BoxAnimator", SpriteWobbles, 1, 6, {Need::Exactly, 512, 256}, {{Need::RowsOfWidth, 512, 256}}},
    {"ZEB_BoxAnimator", nullptr, 1, 6, AnySize, {AnySize}},
    {"ZEB_BoxXBlur", nullptr, 0, 3, Screen, {}},
    {"ZEB_BoxYBlur", nullptr, 0, 3, Screen, {}},
    {"ZEB_BoxRadialBlur", nullptr, 0, 4, {Need::Exactly, 512, 256}, {}},
    {"ZEB_BoxInverseVideo", nullptr, 0, 2, AnySize, {}},
    {"ZEB_BoxZoomer", nullptr, 0, 0, AnySize, {}},
    {"ZEB_BoxSprite", SpriteWobbles, 1, 5, {Need::Exactly, 512, 256}, {{Need::RowsOfWidth, 512, 256}}},
    {"ZEB_BoxSprite", nullptr, 1, 5, AnySize, {AnySize}},
    {"ZEB_BoxVoxelEffect", nullptr, 0, 2, Screen, {}},
    {"ZEB_BoxVoxelTunnel", nullptr, 1, 3, Screen, {{Need::AtLeast, 512, 512}}},
    {"ZEB_BoxVoxelTwist", nullptr, 1, 3, Screen, {Texture256}},
    {"ZEB_BoxParticules", nullptr, 1, 4, AnySize, {AnySize}},
    {"ZEB_BoxParticules3D", nullptr, 1, 4, AnySize, {AnySize}},
    {"ZEB_BoxObjet3D", ObjectIsMapped, 1, 8, Screen, {Texture256}},
    {"ZEB_BoxObjet3D", nullptr, 0, 8, Screen, {}},
    {"ZEB_BoxGrelle", nullptr, 0, 1, Screen, {}},
    {"ZEB_BoxParasitize", nullptr, 0, 3, AnySize, {}},
};

// The mode words of the boxes that read one from their declaration; any other
// word (or none) leaves the box without a mode, and it draws nothing.
struct ModeWords {
    const char* keyword;
    const char* words[5];
    const char* list; // for the report
};
const ModeWords BoxModes[] = {
    {"ZEB_BoxFader", {"sub", "add", "mul"}, "sub, add or mul"},
    {"ZEB_BoxSprite", {"put", "add", "sub", "inc", "vague"}, "put, add, sub, inc or vague"},
    {"ZEB_BoxAnimator", {"put", "add", "sub", "inc", "vague"}, "put, add, sub, inc or vague"},
};

// The screen that "OUT" names.
constexpr int ScreenWidth = 512;
constexpr int ScreenHeight = 256;

// One declaration as the engine read it: keyword, name, parameter text, and the
// script line of its keyword.
struct Declaration {
    std::string keyword, name, text;
    int line = 0;
    int frameHeight = 0; // an animator's rows per frame, 0 when its text gives none
};

// A surface seen by a wiring line: a declared one, or the screen.
struct WiredSurface {
    const char* name;
    int width, height;
};

struct Problem {
    int line;
    std::string text;
};

class Checker {
public:
    Checker(const char* bytes, int size) : script(bytes, size) {}

    // Reads the three declaration sections and finds the wiring, step for step as
    // the engine's loader does; false when a section word is missing.
    bool ReadDeclarations();
    // True when this reading found the engine's declarations, name for name.
    bool ReadsLike(const ZEB_DemoEngine& engine) const;
    // Mode words and animator frame heights, at the declaration's line.
    void CheckDeclarations();
    void CheckWiring(const ZEB_DemoEngine& engine);
    void ReportUnused();
    int Write(const char* fileName, std::FILE* report);

private:
    bool SeekWord(const char* target);
    bool ReadSection(const char* open, const char* close, bool peekText, std::vector<Declaration>* into);
    int LineAt(int offset) const;
    void Add(int at, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool TakeWord(ZEB_ScriptText& lineText);
    void CheckSize(int at, const Declaration& box, const char* role, const ZEB_SurfaceNeed& need,
                   const WiredSurface& surface, const WiredSurface& output);
    void ReportUnusedOf(const char* kind, const std::vector<Declaration>& declared, const std::vector<bool>& used,
                        bool withKeyword);

    ZEB_ScriptText script;
    std::vector<Declaration> boxes, functions, surfaces;
    std::vector<bool> boxUsed, functionUsed, surfaceUsed;
    int wiringStart = -1;
    std::vector<Problem> problems;
    char line[ZEB_ScriptText::MaxLine + 1] = {};
    char word[ZEB_DemoEngine::MaxName + 1] = {};
    bool wordFits = true;
};

bool Checker::SeekWord(const char* target)
{
    script.position = 0;
    while (script.ReadWord(word, sizeof word) != 0)
        if (std::strcmp(word, target) == 0) return true;
    return false;
}

bool Checker::ReadSection(const char* open, const char* close, bool peekText, std::vector<Declaration>* into)
{
    if (!SeekWord(open)) return false;
    char name[ZEB_DemoEngine::MaxName + 1];
    for (;;) {
        const int length = script.ReadWord(word, sizeof word);
        if (length == 0) return false;
        if (std::strcmp(word, close) == 0) return true;
        if (std::strncmp(word, "ZEB_", 4) != 0) continue;
        Declaration declaration;
        declaration.keyword = word;
        declaration.line = LineAt(script.position - length);
        script.ReadWord(name, sizeof name);
        declaration.name = name;
        if (peekText)
            script.PeekRestOfLine(line, sizeof line);
        else
            script.ReadLine(line, sizeof line);
        declaration.text = line;
        into->push_back(declaration);
    }
}

bool Checker::ReadDeclarations()
{
    if (!ReadSection("[ZEB_FX_Generator]", "[/ZEB_FX_Generator]", true, &boxes) ||
        !ReadSection("[ZEB_Fonction]", "[/ZEB_Fonction]", false, &functions) ||
        !ReadSection("[ZEB_Surface]", "[/ZEB_Surface]", false, &surfaces) || !SeekWord("[CABLAGE]"))
        return false;
    wiringStart = script.position;
    boxUsed.assign(boxes.size(), false);
    functionUsed.assign(functions.size(), false);
    surfaceUsed.assign(surfaces.size(), false);
    return true;
}

bool Checker::ReadsLike(const ZEB_DemoEngine& engine) const
{
    if (engine.BoxCount() != static_cast<int>(boxes.size()) ||
        engine.FunctionCount() != static_cast<int>(functions.size()) ||
        engine.SurfaceCount() != static_cast<int>(surfaces.size()))
        return false;
    for (int i = 0; i < engine.BoxCount(); ++i)
        if (boxes[i].name != engine.BoxName(i)) return false;
    for (int i = 0; i < engine.FunctionCount(); ++i)
        if (functions[i].name != engine.FunctionName(i)) return false;
    for (int i = 0; i < engine.SurfaceCount(); ++i)
        if (surfaces[i].name != engine.SurfaceName(i)) return false;
    return true;
}

// Lines counted from 1; LF, CR LF and a lone CR each end one.
int Checker::LineAt(int offset) const
{
    int line = 1;
    for (int i = 0; i < offset && i < script.size; ++i) {
        if (script.text[i] == '\n') ++line;
        if (script.text[i] == '\r' && (i + 1 >= script.size || script.text[i + 1] != '\n')) ++line;
    }
    return line;
}

void Checker::Add(int at, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    problems.push_back({at, text});
}

// As the interpreter: a word longer than a name can be matches nothing, nor does
// the empty word at the end of the line.
bool Checker::TakeWord(ZEB_ScriptText& lineText)
{
    const int length = lineText.ReadWord(word, sizeof word);
    wordFits = length > 0 && length <= ZEB_DemoEngine::MaxName;
    return wordFits;
}

void Checker::CheckSize(int at, const Declaration& box, const char* role, const ZEB_SurfaceNeed& need,
                        const WiredSurface& surface, const WiredSurface& output)
{
    const int w = surface.width, h = surface.height;
    char wanted[96] = "";
    switch (need.kind) {
    case Need::Any:
        return;
    case Need::AtLeast:
        if (w >= need.width && h >= need.height) return;
        std::snprintf(wanted, sizeof wanted, "at least %d x %d", need.width, need.height);
        break;
    case Need::Exactly:
        if (w == need.width && h == need.height) return;
        std::snprintf(wanted, sizeof wanted, "exactly %d x %d", need.width, need.height);
        break;
    case Need::RowsOfWidth:
        if (w == need.width && h >= need.height) return;
        std::snprintf(wanted, sizeof wanted, "%d wide with at least %d rows", need.width, need.height);
        break;
    case Need::CoversOutput:
        if (w == output.width && h >= output.height) return;
        std::snprintf(wanted, sizeof wanted, "as wide as the output (%d) and at least %d rows", output.width,
                      output.height);
        break;
    }
    Add(at, "box '%s' (%s) needs %s %s, '%s' is %d x %d: the box draws nothing", box.name.c_str(),
        box.keyword.c_str(), role, wanted, surface.name, w, h);
}

void Checker::CheckDeclarations()
{
    for (Declaration& box : boxes) {
        // Read as the boxes' ReadParameters do: a "%s" scan, then for the animator "%d".
        char mode[256] = "";
        const bool haveWord = std::sscanf(box.text.c_str(), "%255s", mode) == 1;
        for (const ModeWords& modes : BoxModes) {
            if (box.keyword != modes.keyword) continue;
            bool known = false;
            for (const char* w : modes.words) known = known || (w != nullptr && haveWord && std::strcmp(mode, w) == 0);
            if (known) break;
            if (haveWord)
                Add(box.line, "box '%s' (%s) has no mode '%s' (%s): the box draws nothing", box.name.c_str(),
                    box.keyword.c_str(), mode, modes.list);
            else
                Add(box.line, "box '%s' (%s) has no mode word (%s): the box draws nothing", box.name.c_str(),
                    box.keyword.c_str(), modes.list);
        }
        if (box.keyword != "ZEB_BoxAnimator") continue;
        int height = 0;
        const bool haveHeight = std::sscanf(box.text.c_str(), "%255s %d", mode, &height) == 2;
        box.frameHeight = haveHeight && height > 0 ? height : 0;
        if (!haveHeight)
            Add(box.line, "box '%s' (%s) has no frame height after its mode: the box draws nothing",
                box.name.c_str(), box.keyword.c_str());
        else if (height <= 0)
            Add(box.line, "box '%s' (%s) has frame height %d, not positive: the box draws nothing", box.name.c_str(),
                box.keyword.c_str(), height);
    }
}

void Checker::CheckWiring(const ZEB_DemoEngine& engine)
{
    const WiredSurface screen{"OUT", ScreenWidth, ScreenHeight};
    script.position = wiringStart;
    for (;;) {
        const int length = script.ReadLine(line, sizeof line);
        if (length == 0 || std::strcmp(line, "[/CABLAGE]") == 0) return;
        const int at = LineAt(script.position - length);
        ZEB_ScriptText lineText(line, length);

        TakeWord(lineText);
        if (word[0] == ';') continue;
        const int box = wordFits ? engine.FindBox(word) : -1;
        if (box < 0) {
            if (std::strcmp(word, "[/CABLAGE]") == 0)
                Add(at, "undefined box '[/CABLAGE]': the end word must stand alone on its line, "
                          "nothing after it (the run stops here)");
            else
                Add(at, "undefined box '%s' (the run stops here)", word);
        } else {
            boxUsed[box] = true;
        }

        TakeWord(lineText);
        bool haveOutput = true;
        WiredSurface output = screen;
        if (std::strcmp(word, "OUT") != 0) {
            const int index = wordFits ? engine.FindSurface(word) : -1;
            if (index >= 0) {
                surfaceUsed[index] = true;
                output = {engine.SurfaceName(index), engine.Surface(index)->width, engine.Surface(index)->height};
            } else {
                haveOutput = false;
                if (word[0] == '\0')
                    Add(at, "no output surface after the box name (the run stops here)");
                else
                    Add(at, "undefined output surface '%s' (the run stops here)", word);
            }
        }

        WiredSurface inputs[ZEB_FX_Generator::MaxWired] = {};
        int inputCount = 0, functionCount = 0;
        // Beyond MaxWired the engine passes names over: counted here, with the first one dropped.
        int inputsWritten = 0, functionsWritten = 0;
        std::string firstDroppedInput, firstDroppedFunction;
        TakeWord(lineText);
        if (std::strcmp(word, "OUT") == 0) {
            inputs[inputCount++] = screen;
            ++inputsWritten;
            TakeWord(lineText);
        }
        for (int index; wordFits && (index = engine.FindSurface(word)) >= 0; TakeWord(lineText)) {
            surfaceUsed[index] = true;
            if (++inputsWritten == ZEB_FX_Generator::MaxWired + 1) firstDroppedInput = word;
            if (inputCount < ZEB_FX_Generator::MaxWired)
                inputs[inputCount++] = {engine.SurfaceName(index), engine.Surface(index)->width,
                                        engine.Surface(index)->height};
        }
        for (int index; wordFits && (index = engine.FindFunction(word)) >= 0; TakeWord(lineText)) {
            functionUsed[index] = true;
            if (++functionsWritten == ZEB_FX_Generator::MaxWired + 1) firstDroppedFunction = word;
            if (functionCount < ZEB_FX_Generator::MaxWired) ++functionCount;
        }
        if (inputsWritten > ZEB_FX_Generator::MaxWired)
            Add(at, "the line gives %d inputs, a box gets the first %d: '%s' and the inputs after it are ignored",
                inputsWritten, ZEB_FX_Generator::MaxWired, firstDroppedInput.c_str());
        if (functionsWritten > ZEB_FX_Generator::MaxWired)
            Add(at, "the line gives %d functions, a box gets the first %d: '%s' and the functions after it are ignored",
                functionsWritten, ZEB_FX_Generator::MaxWired, firstDroppedFunction.c_str());
        // A remark may follow the lists; any other word ends them early.
        if (word[0] != '\0' && word[0] != ';') {
            if (wordFits && engine.FindSurface(word) >= 0)
                Add(at, "surface '%s' after the functions is ignored, with the rest of the line", word);
            else
                Add(at, "'%s' is neither a declared surface nor a function: it and the rest of the line are ignored",
                    word);
        }

        if (box < 0 || !haveOutput) continue;
        const Declaration& declared = boxes[box];
        const ZEB_BoxNeeds* needs = FindBoxNeeds(declared.keyword.c_str(), declared.text.c_str());
        if (needs == nullptr) continue;
        if (inputCount < needs->inputs)
            Add(at, "box '%s' (%s) reads %d input%s, the line gives %d: the box draws nothing",
                declared.name.c_str(), declared.keyword.c_str(), needs->inputs, needs->inputs == 1 ? "" : "s",
                inputCount);
        if (functionCount < needs->functions) {
            char missing[48];
            if (needs->functions - functionCount == 1)
                std::snprintf(missing, sizeof missing, "parameter %d reads", functionCount);
            else
                std::snprintf(missing, sizeof missing, "parameters %d to %d read", functionCount,
                              needs->functions - 1);
            Add(at, "box '%s' (%s) reads %d function%s, the line gives %d: %s as 0", declared.name.c_str(),
                declared.keyword.c_str(), needs->functions, needs->functions == 1 ? "" : "s", functionCount, missing);
        }
        CheckSize(at, declared, "its output", needs->output, output, output);
        for (int k = 0; k < needs->inputs && k < inputCount && k < 2; ++k) {
            char role[16];
            std::snprintf(role, sizeof role, "input %d", k);
            CheckSize(at, declared, role, needs->input[k], inputs[k], output);
        }
        // The animator draws frame k from rows k x height on: a strip shorter than one frame never draws.
        if (declared.frameHeight > 0 && inputCount > 0 && inputs[0].height < declared.frameHeight)
            Add(at, "box '%s' (%s) needs input 0 at least one frame (%d rows) high, '%s' is %d x %d: the box draws "
                    "nothing",
                declared.name.c_str(), declared.keyword.c_str(), declared.frameHeight, inputs[0].name,
                inputs[0].width, inputs[0].height);
    }
}

void Checker::ReportUnusedOf(const char* kind, const std::vector<Declaration>& declared,
                             const std::vector<bool>& used, bool withKeyword)
{
    for (size_t i = 0; i < declared.size(); ++i) {
        if (used[i]) continue;
        const Declaration& d = declared[i];
        std::string what = std::string(kind) + " '" + d.name + "'";
        if (withKeyword) what += " (" + d.keyword + ")";
        const Declaration* first = nullptr;
        for (size_t j = 0; j < i && first == nullptr; ++j)
            if (declared[j].name == d.name) first = &declared[j];
        if (first != nullptr)
            Add(d.line, "%s is never wired: the name finds the %s of line %d", what.c_str(), kind, first->line);
        else
            Add(d.line, "%s is never wired", what.c_str());
    }
}

void Checker::ReportUnused()
{
    ReportUnusedOf("box", boxes, boxUsed, true);
    ReportUnusedOf("function", functions, functionUsed, true);
    ReportUnusedOf("surface", surfaces, surfaceUsed, false);
}

int Checker::Write(const char* fileName, std::FILE* report)
{
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    for (const Problem& problem : problems) std::fprintf(report, "%s:%d: %s\n", fileName, problem.line, problem.text.c_str());
    std::fflush(report);
    return static_cast<int>(problems.size());
}

// The whole file, or false when it cannot be read.
bool ReadFile(const char* fileName, std::vector<char>* bytes)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return false;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

} // namespace

const ZEB_BoxNeeds* FindBoxNeeds(const char* keyword, const char* parameterText)
{
    for (const ZEB_BoxNeeds& needs : BoxNeeds)
        if (std::strcmp(keyword, needs.keyword) == 0 &&
            (needs.appliesTo == nullptr || needs.appliesTo(parameterText != nullptr ? parameterText : "")))
            return &needs;
    return nullptr;
}

int CheckScript(const char* fileName, std::FILE* report)
{
    // The engine's loading, with the messages a run ends with.
    ZEB_DemoEngine engine;
    const int loaded = engine.LoadScript(fileName);
    if (loaded == 1) FatalError("Script non trouvé!!");
    if (loaded > 1) FatalError("Script non valide!!");

    std::vector<char> bytes;
    if (!ReadFile(fileName, &bytes) || bytes.size() > static_cast<size_t>(INT32_MAX)) FatalError("Script non trouvé!!");
    Checker checker(bytes.data(), static_cast<int>(bytes.size()));
    if (!checker.ReadDeclarations()) FatalError("Script non valide!!");
    if (!checker.ReadsLike(engine)) {
        std::fprintf(stderr, "script check: %s read differently from the engine's loading; nothing checked\n", fileName);
        return 1;
    }
    checker.CheckDeclarations();
    checker.CheckWiring(engine);
    checker.ReportUnused();
    return checker.Write(fileName, report);
}
