// The script check: reports made while the engine's own reader loads the script
// and resolves its wiring, against the needs each box type declares.
#include "engine/ZEB_ScriptCheck.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Screen.h"
#include "engine/ZEB_BoxTypes.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_Timeline.h"
#include "functions/ZEB_FnctKeys.h"
#include "functions/ZEB_FnctSound.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Need = ZEB_SurfaceNeed;

// One declaration as the engine read it: keyword, name, parameter text, and the
// script line of its keyword.
struct Declaration {
    // These are owned copies, since a ZEB_Declaration is valid during the listener's call only and
    // a surface's set-up may change its text afterwards.
    std::string keyword, name, text;
    int line = 0;
    // Stays null for functions and surfaces, and for a box whose keyword FindBoxNeeds has no entry
    // for; Wired then leaves out the checks that depend on needs.
    const ZEB_BoxNeeds* needs = nullptr; // a box's, as its type declares them for its text
    int frameHeight = 0; // rows per frame of a box that reads frames, 0 when its text gives none
};

// A surface seen by a wiring line: a declared one, or the screen.
struct WiredSurface {
    // Borrowed from the engine, or the literal "OUT", so a WiredSurface is built, used and dropped
    // within one call of Wired.
    const char* name;
    int width, height;
};

// A finding without its file name: the whole list belongs to one script, and Problems adds the
// name when it hands the list out.
struct Problem {
    ZEB_Severity severity;
    int line;
    std::string text;
};

// Listens to the engine's loading: each box declaration is checked as it is read,
// each wiring line as it is resolved; what no line used is reported at the end.
class Checker : public ZEB_ScriptListener {
public:
    // Keeps a reference to an engine that is usually not loaded yet. The engine must outlive the
    // checker, and line numbers and surface sizes are asked of it while its loading runs.
    explicit Checker(const ZEB_DemoEngine& engine) : engine(engine) {}

    void Declared(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration) override;
    void Wired(const ZEB_WiringLine& line) override;
    void ReportUnused();
    // Each sound function that reads 0 throughout, and why; each keys function
    // whose file does not exist yet.
    void ReportEmptyFunctions();
    // Wiring lines whose gates are never all open within the demo's seconds.
    void ReportLinesThatNeverDraw(const ZEB_DemoEngine& loaded, const ZEB_Timeline& timeline);
    std::vector<ZEB_CheckProblem> Problems(const char* fileName);

private:
    // Mode words and animator frame heights, at the declaration's line.
    void CheckDeclaration(Declaration& box);
    // A warning, and an error (a line that ends the run when it is reached).
    void Add(int at, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The attribute's positions count the hidden this pointer: format is argument 3 and its values
    // start at 4.
    void AddError(int at, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Note(ZEB_Severity severity, int at, const char* format, va_list args);
    WiredSurface SurfaceOf(int index) const;
    void CheckSize(int at, const Declaration& box, const char* role, const ZEB_SurfaceNeed& need,
                   const WiredSurface& surface, const WiredSurface& output);
    // find is the engine's own lookup by name for this kind, passed as a member pointer so that
    // one body serves boxes, functions and surfaces.
    void ReportUnusedOf(const char* kind, const std::vector<Declaration>& declared, const std::vector<bool>& used,
                        int (ZEB_DemoEngine::*find)(const char*) const, bool withKeyword);

    const ZEB_DemoEngine& engine;
    // Indexed by the numbers the engine gives in a ZEB_WiringLine. That holds because Declared
    // appends one entry per declaration, in the order they are read; skipping or reordering an
    // entry would attach problems to the wrong declaration.
    std::vector<Declaration> boxes, functions, surfaces;
    // Grows in step with the vectors above. Name lookup gives the first index of a name, so a
    // later declaration of the same name keeps its false.
    std::vector<bool> boxUsed, functionUsed, surfaceUsed;
    std::vector<Problem> problems;
    // Scratch space for CopyWord, overwritten by the next copy: a message must be formatted before
    // another word is taken. Its size has to match CopyWord's array parameter exactly.
    char word[ZEB_DemoEngine::MaxName + 1] = {};
};

// Stores the declaration under its kind with a false "used" flag beside it. The two pushes belong
// together, since Wired sets flags by the same index it reads declarations with.
void Checker::Declared(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration)
{
    Declaration declared{declaration.keyword, declaration.name, declaration.text,
                         engine.ScriptLineAt(declaration.offset)};
    switch (kind) {
    case ZEB_DeclarationKind::Box:
        // Must come before the move into boxes: it fills needs and frameHeight, and its messages
        // use the name and keyword.
        CheckDeclaration(declared);
        boxes.push_back(std::move(declared));
        boxUsed.push_back(false);
        break;
    case ZEB_DeclarationKind::Function:
        functions.push_back(std::move(declared));
        functionUsed.push_back(false);
        break;
    case ZEB_DeclarationKind::Surface:
        surfaces.push_back(std::move(declared));
        surfaceUsed.push_back(false);
        break;
    }
}

// Shared end of Add and AddError. The caller starts and ends args; a va_list used here cannot be
// read a second time.
void Checker::Note(ZEB_Severity severity, int at, const char* format, va_list args)
{
    // A message longer than 1023 characters is cut by vsnprintf, not overrun; names and mode words
    // can be up to 255 characters long each.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    problems.push_back({severity, at, text});
}

void Checker::Add(int at, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Note(ZEB_Severity::Warning, at, format, args);
    va_end(args);
}

// Recording an error does not stop the check: the caller goes on, so one wiring line can give
// several problems.
void Checker::AddError(int at, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Note(ZEB_Severity::Error, at, format, args);
    va_end(args);
}

WiredSurface Checker::SurfaceOf(int index) const
{
    // The screen's index is negative and has to be caught before the engine is asked.
    // ZEB_NoSurface must not come here; Wired replaces it first.
    if (index == ZEB_ScreenSurface) return {"OUT", ScreenWidth, ScreenHeight};
    return {engine.SurfaceName(index), engine.Surface(index)->width, engine.Surface(index)->height};
}

// Each case returns as soon as the need is met. Leaving the switch therefore means it is not met,
// with wanted holding the words for the message.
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
    // The width must match exactly while spare rows are welcome: for a need of 256 x 64, a surface
    // of 256 x 100 passes and one of 320 x 100 does not.
    case Need::RowsOfWidth:
        if (w == need.width && h >= need.height) return;
        std::snprintf(wanted, sizeof wanted, "%d wide with at least %d rows", need.width, need.height);
        break;
    // Measured against the line's own output, not against fixed numbers: for an output of 640 x
    // 480, an input of 640 x 500 passes, but 800 x 600 fails on its width.
    case Need::CoversOutput:
        if (w == output.width && h >= output.height) return;
        std::snprintf(wanted, sizeof wanted, "as wide as the output (%d) and at least %d rows", output.width,
                      output.height);
        break;
    }
    Add(at, "box '%s' (%s) needs %s %s, '%s' is %d x %d: the box draws nothing", box.name.c_str(),
        box.keyword.c_str(), role, wanted, surface.name, w, h);
}

// Checks what can be judged from the parameter text alone. Sizes have to wait for Wired, when the
// surfaces are known.
void Checker::CheckDeclaration(Declaration& box)
{
    box.needs = FindBoxNeeds(box.keyword.c_str(), box.text.c_str());
    if (box.needs == nullptr) return;
    const ZEB_BoxNeeds& needs = *box.needs;
    // Read as the boxes' ReadParameters do: a "%s" scan, then for a frame height "%d".
    char mode[256] = "";
    // The limit of 255 leaves room for the NUL. An empty or blank text makes sscanf return EOF,
    // not 0, hence the comparison with 1.
    const bool haveWord = std::sscanf(box.text.c_str(), "%255s", mode) == 1;
    if (needs.modeCount > 0) {
        bool known = false;
        std::string list;
        for (int m = 0; m < needs.modeCount; ++m) {
            known = known || (haveWord && std::strcmp(mode, needs.modeWords[m]) == 0);
            // Joins the words as a sentence would: three words give "a, b or c", two give "a or
            // b".
            list += m == 0 ? "" : m + 1 < needs.modeCount ? ", " : " or ";
            list += needs.modeWords[m];
        }
        if (!known && haveWord)
            Add(box.line, "box '%s' (%s) has no mode '%s' (%s): the box draws nothing", box.name.c_str(),
                box.keyword.c_str(), mode, list.c_str());
        else if (!known)
            Add(box.line, "box '%s' (%s) has no mode word (%s): the box draws nothing", box.name.c_str(),
                box.keyword.c_str(), list.c_str());
    }
    if (!needs.framesInInput) return;
    int height = 0;
    // Both conversions must succeed: "add 32" gives 2, while "add" and "add x" give 1 and count as
    // having no height.
    const bool haveHeight = std::sscanf(box.text.c_str(), "%255s %d", mode, &height) == 2;
    // A height that is missing or not positive is stored as 0, which turns off the strip check in
    // Wired; the declaration has its own message already.
    box.frameHeight = haveHeight && height > 0 ? height : 0;
    if (!haveHeight)
        Add(box.line, "box '%s' (%s) has no frame height after its mode: the box draws nothing", box.name.c_str(),
            box.keyword.c_str());
    else if (height <= 0)
        Add(box.line, "box '%s' (%s) has frame height %d, not positive: the box draws nothing", box.name.c_str(),
            box.keyword.c_str(), height);
}

// Called once per wiring line while the engine loads. Problems with the line's own words come
// first, then the box's needs against what the line really gives it.
void Checker::Wired(const ZEB_WiringLine& line)
{
    // A remark keeps box at -1, so without this return it would be reported as an undefined box.
    if (line.remark) return;
    const int at = engine.ScriptLineAt(line.offset);
    const ZEB_ScriptText& text = *engine.Script();

    if (line.box < 0) {
        CopyWord(text, line.boxWord, word);
        // The reader ends the section only at a line that is exactly this word. With something
        // after it, the word arrives here as a box name and gets its own explanation.
        if (std::strcmp(word, "[/CABLAGE]") == 0)
            AddError(at, "undefined box '[/CABLAGE]': the end word must stand alone on its line, "
                         "nothing after it (the run stops here)");
        else
            AddError(at, "undefined box '%s' (the run stops here)", word);
    } else {
        boxUsed[line.box] = true;
    }

    // An undefined output is measured as the screen, so that SurfaceOf gets an index it can
    // handle; the return further down comes before the value is used.
    const WiredSurface output = SurfaceOf(line.output == ZEB_NoSurface ? ZEB_ScreenSurface : line.output);
    // The test passes over both negative values, the screen (-1) and no surface (-2), which have
    // no flag to set.
    if (line.output >= 0) surfaceUsed[line.output] = true;
    if (line.output == ZEB_NoSurface) {
        CopyWord(text, line.outputWord, word);
        // An empty word means the line ended after the box name; otherwise the word is there but
        // names nothing declared.
        if (word[0] == '\0')
            AddError(at, "no output surface after the box name (the run stops here)");
        else
            AddError(at, "undefined output surface '%s' (the run stops here)", word);
    }

    WiredSurface inputs[ZEB_FX_Generator::MaxWired] = {};
    int inputCount = 0;
    for (const int index : line.inputs) {
        // Inputs beyond MaxWired are marked too: they are named by the line, and would otherwise
        // also be reported as never wired.
        if (index >= 0) surfaceUsed[index] = true;
        if (inputCount < ZEB_FX_Generator::MaxWired) inputs[inputCount++] = SurfaceOf(index);
    }
    for (const int index : line.functions) functionUsed[index] = true;
    // The number the box really gets, which is what its needs are compared with; the count as
    // written serves the message about ignored names.
    const int functionCount = std::min(static_cast<int>(line.functions.size()), ZEB_FX_Generator::MaxWired);
    // Beyond MaxWired the engine passes names over: counted here, with the first one dropped.
    const int inputsWritten = static_cast<int>(line.inputs.size());
    const int functionsWritten = static_cast<int>(line.functions.size());
    if (inputsWritten > ZEB_FX_Generator::MaxWired) {
        CopyWord(text, line.firstDroppedInput, word);
        Add(at, "the line gives %d inputs, a box gets the first %d: '%s' and the inputs after it are ignored",
            inputsWritten, ZEB_FX_Generator::MaxWired, word);
    }
    if (functionsWritten > ZEB_FX_Generator::MaxWired) {
        CopyWord(text, line.firstDroppedFunction, word);
        Add(at, "the line gives %d functions, a box gets the first %d: '%s' and the functions after it are ignored",
            functionsWritten, ZEB_FX_Generator::MaxWired, word);
    }
    // A remark may follow the lists; any other word ends them early.
    CopyWord(text, line.stopWord, word);
    // An empty word is the end of the line and a leading ';' a remark, neither of which loses
    // anything.
    if (word[0] != '\0' && word[0] != ';') {
        if (line.stopWordIsSurface)
            Add(at, "surface '%s' after the functions is ignored, with the rest of the line", word);
        else
            Add(at, "'%s' is neither a declared surface nor a function: it and the rest of the line are ignored",
                word);
    }

    // The remaining checks need both a known box and a known output. The ones above do not, so
    // they are reported even for a line that ends the run.
    if (line.box < 0 || line.output == ZEB_NoSurface) return;
    const Declaration& declared = boxes[line.box];
    const ZEB_BoxNeeds* needs = declared.needs;
    if (needs == nullptr) return;
    if (inputCount < needs->inputs)
        Add(at, "box '%s' (%s) reads %d input%s, the line gives %d: the box draws nothing", declared.name.c_str(),
            declared.keyword.c_str(), needs->inputs, needs->inputs == 1 ? "" : "s", inputCount);
    // Missing functions leave the box drawing with zeros, unlike missing inputs. With 4 needed and
    // 2 given the text says "parameters 2 to 3 read"; with 3 given, "parameter 3 reads".
    if (functionCount < needs->functions) {
        char missing[48];
        if (needs->functions - functionCount == 1)
            std::snprintf(missing, sizeof missing, "parameter %d reads", functionCount);
        else
            std::snprintf(missing, sizeof missing, "parameters %d to %d read", functionCount, needs->functions - 1);
        Add(at, "box '%s' (%s) reads %d function%s, the line gives %d: %s as 0", declared.name.c_str(),
            declared.keyword.c_str(), needs->functions, needs->functions == 1 ? "" : "s", functionCount, missing);
    }
    CheckSize(at, declared, "its output", needs->output, output, output);
    // Measures inputs 0 and 1 at most, and just those that are both needed and given; a missing
    // one has been reported by its count.
    for (int k = 0; k < needs->inputs && k < inputCount && k < 2; ++k) {
        char role[16];
        std::snprintf(role, sizeof role, "input %d", k);
        CheckSize(at, declared, role, needs->input[k], inputs[k], output);
    }
    // Frame k is drawn from rows k x height on: a strip shorter than one frame never draws.
    if (declared.frameHeight > 0 && inputCount > 0 && inputs[0].height < declared.frameHeight)
        Add(at, "box '%s' (%s) needs input 0 at least one frame (%d rows) high, '%s' is %d x %d: the box draws "
                "nothing",
            declared.name.c_str(), declared.keyword.c_str(), declared.frameHeight, inputs[0].name, inputs[0].width,
            inputs[0].height);
}

// Walks the declarations of one kind and reports those whose flag is still false. It has to run
// after loading, since the last wiring line may still use the first declaration.
void Checker::ReportUnusedOf(const char* kind, const std::vector<Declaration>& declared,
                             const std::vector<bool>& used, int (ZEB_DemoEngine::*find)(const char*) const,
                             bool withKeyword)
{
    for (size_t i = 0; i < declared.size(); ++i) {
        if (used[i]) continue;
        const Declaration& d = declared[i];
        std::string what = std::string(kind) + " '" + d.name + "'";
        if (withKeyword) what += " (" + d.keyword + ")";
        // The name finds its first declaration: an earlier one hides this one.
        const int first = (engine.*find)(d.name.c_str());
        // With the same name at indices 1 and 4, find gives 1, so entry 4 is told which line hides
        // it. Entry 1 finds itself and gets the plain message.
        if (first >= 0 && static_cast<size_t>(first) < i)
            Add(d.line, "%s is never wired: the name finds the %s of line %d", what.c_str(), kind,
                declared[first].line);
        else
            Add(d.line, "%s is never wired", what.c_str());
    }
}

void Checker::ReportUnused()
{
    ReportUnusedOf("box", boxes, boxUsed, &ZEB_DemoEngine::FindBox, true);
    ReportUnusedOf("function", functions, functionUsed, &ZEB_DemoEngine::FindFunction, true);
    ReportUnusedOf("surface", surfaces, surfaceUsed, &ZEB_DemoEngine::FindSurface, false);
}

void Checker::ReportEmptyFunctions()
{
    // Index i means the same function in both lists; the double bound covers an engine holding
    // fewer functions than were declared.
    for (size_t i = 0; i < functions.size() && i < static_cast<size_t>(engine.FunctionCount()); ++i) {
        // The cast gives null for other kinds of function, and for a null pointer too, so no
        // separate test is needed.
        const auto* sound = dynamic_cast<const ZEB_FnctSound*>(engine.Function(static_cast<int>(i)));
        if (sound != nullptr && !sound->whyNoSound.empty())
            Add(functions[i].line, "function '%s' (ZEB_FnctSound) reads 0: %s", functions[i].name.c_str(),
                sound->whyNoSound.c_str());
        const auto* keys = dynamic_cast<const ZEB_FnctKeys*>(engine.Function(static_cast<int>(i)));
        if (keys != nullptr && keys->FileMissing())
            Add(functions[i].line, "%s does not exist yet: the track starts with no keys", keys->fileName.c_str());
    }
}

void Checker::ReportLinesThatNeverDraw(const ZEB_DemoEngine& loaded, const ZEB_Timeline& timeline)
{
    // The spans the timeline shows, so the check and the timeline agree; a line
    // without a box is an error of its own.
    for (const ZEB_TimelineLane& lane : timeline.lanes)
        if (lane.open.empty() && loaded.WiringLine(lane.line).box >= 0)
            Add(lane.scriptLine, "this line never draws: the gates of '%s' are never all open over the demo's %g s",
                lane.box.c_str(), timeline.seconds);
}

// Moves the texts out of problems, so it is meant to be called once, after the last report.
std::vector<ZEB_CheckProblem> Checker::Problems(const char* fileName)
{
    // Unused declarations are found after the wiring but stand earlier in the script, hence the
    // sort. It is stable so that problems of one line keep the order in which they were found.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    std::vector<ZEB_CheckProblem> listed;
    for (Problem& problem : problems)
        listed.push_back({problem.severity, fileName, problem.line, std::move(problem.text)});
    return listed;
}

} // namespace

std::vector<ZEB_CheckProblem> ScriptProblems(const char* fileName, double demoSeconds)
{
    // The engine's loading, with the messages a run ends with; the checker listens.
    ZEB_DemoEngine engine;
    // Declared after the engine, and so destroyed before it, because it holds a reference to it.
    Checker checker(engine);
    // Declared and Wired run inside this call; the reports below add what can be told only once
    // loading is over.
    const int loaded = engine.LoadScript(fileName, &checker);
    if (loaded == 1) LoadError("Script non trouvé!!");
    if (loaded == 2) LoadError("Script non valide!!");
    // Reached after LoadError when that call returns, and for other failures. An empty list is
    // given back before the reports use an engine that did not load.
    if (loaded != 0) return {};
    checker.ReportUnused();
    checker.ReportEmptyFunctions();
    // The timeline's spans, once, for the lines that never draw and the keys.
    const bool timed = demoSeconds >= 0.0;
    // A negative length leaves the timeline empty, and both users of it below are skipped.
    const ZEB_Timeline timeline = timed ? EvaluateTimeline(engine, demoSeconds) : ZEB_Timeline();
    if (timed) checker.ReportLinesThatNeverDraw(engine, timeline);
    std::vector<ZEB_CheckProblem> problems = checker.Problems(fileName);
    bool keyed = false;
    for (int f = 0; f < engine.FunctionCount() && !keyed; ++f)
        keyed = dynamic_cast<const ZEB_FnctKeys*>(engine.Function(f)) != nullptr;
    if (keyed && timed) {
        const std::vector<ZEB_CheckProblem> keys = KeyPlacementProblems(engine, timeline);
        // Appended after the sort because their line numbers refer to the keys files; sorted in,
        // they would mix with lines of the script.
        problems.insert(problems.end(), keys.begin(), keys.end());
    }
    return problems;
}

// Calls ScriptProblems with its default length, so problems that depend on the demo's duration are
// not in this report or its count.
int CheckScript(const char* fileName, std::FILE* report)
{
    const std::vector<ZEB_CheckProblem> problems = ScriptProblems(fileName);
    for (const ZEB_CheckProblem& problem : problems) std::fprintf(report, "%s\n", FormatProblem(problem).c_str());
    std::fflush(report);
    return static_cast<int>(problems.size());
}
