// Script loading, declarations, name lookups and the per-frame wiring interpreter.
#include "engine/ZEB_DemoEngine.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"
#include "base/ZEB_LineProfile.h"
#include "base/ZEB_NearestName.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_Soundtrack.h"
#include "base/ZEB_Workers.h"
#include "engine/ZEB_BoxTypes.h"
#include "engine/ZEB_FunctionTypes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

// Stops the music first, then deletes the functions, surfaces and boxes, clearing each table with
// its names. The script reader goes before the bytes it was built on. All of these belong to the
// engine, including an object whose set-up failed halfway, since Declare puts each one in its
// table before reading its parameters.
ZEB_DemoEngine::~ZEB_DemoEngine()
{
    // The soundtrack is a service shared between engines, so only the engine that holds
    // stopsSoundtrack ends it. An engine that gave the music away through TakeOverSoundtrack can
    // be destroyed while it plays on.
    if (ZEB_Soundtrack* soundtrack = Services().soundtrack; soundtrack != nullptr && stopsSoundtrack)
        soundtrack->Stop();
    for (ZEB_Fonction* function : functions) delete function;
    functions.clear();
    functionNames.Clear();
    for (ZEB_Surface* surface : surfaces) delete surface;
    surfaces.clear();
    surfaceNames.Clear();
    for (ZEB_FX_Generator* box : boxes) delete box;
    boxes.clear();
    boxNames.Clear();
    delete script;
    delete[] scriptBytes;
}

// Returns 0 when the script is ready to render, 1 when its file cannot be opened or read whole, 2
// when a section's opening or closing word or the [CABLAGE] word is missing, and LoadErrorKept
// when a declaration failed. On the last two, what was built so far stays in the tables until the
// destructor runs.
int ZEB_DemoEngine::LoadScript(const char* fileName, ZEB_ScriptListener* scriptListener)
{
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(fileName, &failure);
    if (file == nullptr) {
        if (failure.kind == ZEB_Unopened::NotRegular)
            ReportReason("%s: cannot read: %s", fileName, failure.why.c_str());
        else
            ReportReason("%s: cannot read the script: %s", fileName, failure.why.c_str());
        return 1;
    }
    const long long size = RegularFileSize(file);
    if (size > MaxScriptBytes)
        ReportReason("%s: a script of %lld bytes is over the limit of %lld", fileName, size, MaxScriptBytes);
    if (size < 0 || size > MaxScriptBytes) {
        std::fclose(file);
        return 1;
    }
    // The empty parentheses zero the block, so four zero bytes follow the text whatever its size.
    // With nothrow a failed allocation gives null and ends as a load result of 1 instead of an
    // exception.
    char* bytes = new (std::nothrow) char[size + 4]();
    if (bytes == nullptr) {
        std::fclose(file);
        return 1;
    }
    const size_t read = std::fread(bytes, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    if (read != static_cast<size_t>(size)) {
        delete[] bytes;
        ReportReason("%s: cannot read the script: %lld of its %lld bytes read", fileName, static_cast<long long>(read),
                     size);
        return 1;
    }
    // A byte-order mark that an editor saved at the start is no part of the first
    // word; blanks keep every offset and line where it was.
    if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) std::memset(bytes, ' ', 3);
    // From here the destructor frees the bytes. The returns above had to release them themselves,
    // because the member was not set yet.
    scriptBytes = bytes;
    scriptFile = fileName;
    // From here on what fails is the script's, not that of the setting naming it.
    ZEB_ErrorPlace wholeScript(fileName);
    script = new ZEB_ScriptText(scriptBytes, static_cast<int>(size));
    // The lines are indexed before any declaration is read, because every place named in a message
    // goes from a script offset to a line number.
    lineNumbers.Index(script->text, script->size);

    // Boxes first, then functions, then surfaces: each kind exists before the next.
    struct Creator final : ZEB_DeclarationSink {
        // Hands each declaration that ReadDeclarations finds to the engine's own Declare. It keeps
        // only a reference, and it lives no longer than this call.
        explicit Creator(ZEB_DemoEngine& engine) : engine(engine) {}
        void Declare(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration) override
        {
            engine.Declare(kind, declaration);
        }
        ZEB_DemoEngine& engine;
    } creator(*this);
    listener = scriptListener;
    int result = 0;
    for (const ZEB_DeclarationKind kind :
         {ZEB_DeclarationKind::Box, ZEB_DeclarationKind::Function, ZEB_DeclarationKind::Surface}) {
        ZEB_SectionProgress progress;
        const ZEB_SectionEnd end = ReadDeclarations(*script, kind, creator, &progress);
        // Tested before the way the section ended: a kept loading error is the first cause, and a
        // complaint about a missing closing word on top of it would mislead. The remaining
        // sections are not read.
        if (LoadFailing()) {
            result = LoadErrorKept;
            break;
        }
        if (end == ZEB_SectionEnd::Closed) continue;
        // The two bad endings get different messages: without an opening word there is no section
        // to explain. For an unclosed one, the -1 passed below means that no unknown keyword
        // revealed the problem, so the message says the section runs to the end of the script.
        if (end == ZEB_SectionEnd::NoOpeningWord)
            ReportReason("no %s section: its opening word is missing", SectionOpeningWord(kind));
        else
            ExplainUnclosedSection(kind, progress, -1);
        result = 2;
        break;
    }
    if (result == 0 && !SeekScriptWord(*script, "[CABLAGE]")) {
        ReportReason("no [CABLAGE] word: the wiring section is missing");
        result = 2;
    }
    if (result == 0) {
        // The wiring begins where the search for its opening word stopped. RenderFrame draws
        // nothing while this offset is negative.
        wiringStart = script->position;
        ResolveWiring();
    }
    listener = nullptr;
    return result;
}

std::string ZEB_DemoEngine::Place(int offset) const
{
    return scriptFile + ":" + std::to_string(ScriptLineAt(offset));
}

std::string ZEB_DemoEngine::DeclarationAt(ZEB_DeclarationKind kind, int offset) const
{
    static const char* const kinds[] = {"box", "function", "surface"};
    // A second reader over the same text, because this runs while ReadDeclarations is partway
    // through the script: moving script->position would make it lose its place.
    ZEB_ScriptText reading(script->text, script->size);
    reading.position = offset;
    char keyword[MaxName + 1], name[MaxName + 1];
    reading.ReadWord(keyword, sizeof keyword);
    reading.ReadWord(name, sizeof name);
    return Place(offset) + ": " + kinds[static_cast<int>(kind)] + " '" + name + "' (" + keyword + ")";
}

// Tells two causes apart: the closing word was swallowed as the parameter text of a declaration
// that had none, or no closing word was found. strayKeyword is the offset of a keyword that turned
// out to be no type, or negative when there is none.
void ZEB_DemoEngine::ExplainUnclosedSection(ZEB_DeclarationKind kind, const ZEB_SectionProgress& progress,
                                            int strayKeyword)
{
    static const char* const kinds[] = {"box", "function", "surface"};
    const char* kindName = kinds[static_cast<int>(kind)];
    const char* close = SectionClosingWord(kind);
    // What came of it: a later keyword read as this kind, or the end of the text.
    std::string outcome = "the section runs to the end of the script";
    if (strayKeyword >= 0) {
        char keyword[MaxName + 1];
        ZEB_ScriptText reading(script->text, script->size);
        reading.position = strayKeyword;
        reading.ReadWord(keyword, sizeof keyword);
        outcome = std::string("'") + keyword + "' of line " + std::to_string(ScriptLineAt(strayKeyword)) +
                  " was read as a " + kindName + " type";
    }
    // Checked first because it names the very declaration at fault. The message is then placed at
    // that declaration, while the other cause is placed at the section's opening word.
    if (progress.closerTakenAt >= 0) {
        ZEB_ErrorPlace culprit(DeclarationAt(kind, progress.closerTakenAt));
        ReportReason("no parameter text after the name: the next line, %s, was taken for it, so the section did not "
                     "end there: %s",
                     close, outcome.c_str());
        return;
    }
    ZEB_ErrorPlace opening(Place(progress.openOffset) + ": " + SectionOpeningWord(kind));
    if (progress.strayOffset >= 0) {
        char word[MaxName + 1];
        ZEB_ScriptText reading(script->text, script->size);
        reading.position = progress.strayOffset;
        reading.ReadWord(word, sizeof word);
        ReportReason("no closing word %s before %s of line %d: %s", close, word,
                     ScriptLineAt(progress.strayOffset), outcome.c_str());
    } else {
        ReportReason("no closing word %s: %s", close, outcome.c_str());
    }
}

// Makes one object and files it under its name. The position in boxes is the index that the wiring
// uses, and boxGates must stay in step with it; an unknown keyword therefore returns before
// anything is added to either table.
void ZEB_DemoEngine::Declare(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration)
{
    // After a loading error the rest is read through, and nothing more is made.
    if (LoadFailing()) return;
    if (listener != nullptr) listener->Declared(kind, declaration);
    // Whatever fails in the set-up below is reported at this declaration.
    ZEB_ErrorPlace place(DeclarationAt(kind, declaration.offset));
    switch (kind) {
    case ZEB_DeclarationKind::Box: {
        const ZEB_BoxCreator create = FindBoxType(declaration.keyword);
        if (create == nullptr) {
            ExplainUnknownType(kind, declaration);
            LoadError("[ZEB_FX_Generator] : Type de FXBOX inconnu!! : %s", declaration.keyword);
            return;
        }
        // In the table before its set-up, which may fail: the engine releases it
        // then like the rest.
        boxes.push_back(create());
        // Every box gets a pointer to the same boxState, which is a member of the engine.
        boxes.back()->ShareState(&boxState);
        // FindBoxGates gives null only for a keyword that is no box type, and the creator found
        // above has already ruled that out, so its result can be dereferenced here.
        boxGates.push_back(*FindBoxGates(declaration.keyword));
        boxNames.Add(declaration.name);
        boxes.back()->ReadParameters(declaration.text);
        break;
    }
    case ZEB_DeclarationKind::Function: {
        const ZEB_FunctionCreator create = FindFunctionType(declaration.keyword);
        if (create == nullptr) {
            ExplainUnknownType(kind, declaration);
            LoadError("[ZEB_Fonction] : Type de fonction inconnue!! : %s", declaration.keyword);
            return;
        }
        ZEB_Fonction* function = create();
        functions.push_back(function);
        function->ReadParameters(declaration.text);
        functionNames.Add(declaration.name);
        break;
    }
    case ZEB_DeclarationKind::Surface: {
        ZEB_Surface* surface = new ZEB_Surface();
        surfaces.push_back(surface);
        surfaceNames.Add(declaration.name);
        surface->InitFromText(declaration.text);
        // The cast comes before the multiplication so that the product is taken in 64 bits: 65536
        // by 65536 is 4294967296, which a 32-bit int cannot hold. The sum runs over all surfaces,
        // and a total exactly at the limit still passes.
        surfacePixels += static_cast<long long>(surface->width) * surface->height;
        if (surfacePixels > MaxSurfacePixels)
            LoadError("[ZEB_Surface] : surface %s: the surfaces hold more than %lld pixels in all, the limit",
                      declaration.name, MaxSurfacePixels);
        break;
    }
    }
}

namespace {

// The keywords of the box or function types, for the hint of an unknown one.
std::vector<std::string_view> TypeKeywords(ZEB_DeclarationKind kind)
{
    // The views borrow the keyword strings of the type tables and copy nothing. Any kind other
    // than Box is taken for a function; surfaces have no type lookup and do not come here.
    std::vector<std::string_view> keywords;
    int count = 0;
    if (kind == ZEB_DeclarationKind::Box) {
        const ZEB_BoxType* types = BoxTypeTable(&count);
        for (int i = 0; i < count; ++i) keywords.emplace_back(types[i].keyword);
    } else {
        const ZEB_FunctionType* types = FunctionTypeTable(&count);
        for (int i = 0; i < count; ++i) keywords.emplace_back(types[i].keyword);
    }
    return keywords;
}

} // namespace

// A keyword that names no type often is the next section's, read on because this
// section did not end where its author meant: then the message says why.
void ZEB_DemoEngine::ExplainUnknownType(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration)
{
    // The section may be null. Otherwise either offset being zero or more means the reader noticed
    // signs of a section that did not close, which explains the keyword better than a spelling
    // hint does.
    const ZEB_SectionProgress* progress = declaration.section;
    if (progress != nullptr && (progress->closerTakenAt >= 0 || progress->strayOffset >= 0))
        ExplainUnclosedSection(kind, *progress, declaration.offset);
    else
        ReportReason("'%s' is no %s type%s", declaration.keyword, kind == ZEB_DeclarationKind::Box ? "box" : "function",
                     DidYouMean(declaration.keyword, TypeKeywords(kind)).c_str());
}

// The names never change after loading, so each line resolves once to the same
// result it would give every frame; what a line does wrong is kept for the moment a
// frame reaches it.
void ZEB_DemoEngine::ResolveWiring()
{
    // The reader resolves names against the three tables, so they must be complete: LoadScript
    // comes here only after all three sections closed without an error.
    ZEB_WiringReader reader(boxNames, functionNames, surfaceNames);
    ZEB_WiringLine line;
    script->position = wiringStart;
    // A remark after wired lines starts the next group (a scene, often).
    int group = 0;
    bool remarkOpensGroup = false;
    while (reader.Next(*script, &line)) {
        if (listener != nullptr) listener->Wired(line);
        if (line.remark) {
            // Only the first remark after a wired line counts. With two remarks, two lines, two
            // more remarks and a line, the lines get groups 0, 0 and 1: the opening remarks find
            // the flag false, and the last remark finds it already cleared.
            if (remarkOpensGroup) ++group;
            remarkOpensGroup = false;
            continue;
        }
        remarkOpensGroup = true;
        // A line's inputs and functions lie one after the other in the shared array wired, inputs
        // first. If wired holds 10 entries and the line has 2 inputs and 3 functions, firstWired
        // is 10, the inputs are entries 10 and 11, and the functions 12 to 14.
        WiredLine kept{
            ScriptLineAt(line.offset), line.box, line.output, static_cast<int>(wired.size()), 0, 0, line.boxWord,
            line.outputWord,           group,    true};
        for (int input : line.inputs) {
            // Entries beyond MaxWired are dropped. RenderFrame and GatherFunctions fill their
            // fixed arrays by these counts without a check of their own, so this cap and the one
            // below are what bounds them.
            if (kept.inputCount == ZEB_FX_Generator::MaxWired) break;
            wired.push_back(input);
            ++kept.inputCount;
        }
        for (int function : line.functions) {
            if (kept.functionCount == ZEB_FX_Generator::MaxWired) break;
            wired.push_back(function);
            ++kept.functionCount;
        }
        wiring.push_back(kept);
        // A line naming an undeclared box is kept for RenderFrame to report, but it has no gates,
        // and a negative index must not reach boxGates.
        if (kept.box < 0) continue;
        const ZEB_BoxGates& gates = boxGates[kept.box];
        for (int g = 0; g < gates.count; ++g) {
            // A gate can refer to a parameter the line does not wire: with 3 functions, gate
            // parameter 4 has no function to note. The search below keeps each function once,
            // though several lines may share it, so UpdateGateFunctionsAt updates it once.
            if (gates.parameter[g] >= kept.functionCount) continue;
            const int function = wired[kept.firstWired + kept.inputCount + gates.parameter[g]];
            if (std::find(gateFunctions.begin(), gateFunctions.end(), function) == gateFunctions.end())
                gateFunctions.push_back(function);
        }
    }
}

// The clock is reset last, so that the time spent starting the threads and the music is not
// counted as time already played.
void ZEB_DemoEngine::Start()
{
    StartWorkerThreads(); // before the first frame, which must not wait or allocate for them
    if (ZEB_Soundtrack* soundtrack = Services().soundtrack) soundtrack->Start(0, false);
    stopsSoundtrack = true;
    chrono.Reset();
}

// Like Start, but music and clock both begin at fromTicks instead of zero.
void ZEB_DemoEngine::StartSeekable(int32_t fromTicks)
{
    StartWorkerThreads();
    if (ZEB_Soundtrack* soundtrack = Services().soundtrack) soundtrack->Start(fromTicks, true);
    stopsSoundtrack = true;
    SetTimeTicks(fromTicks);
}

// Moves the duty of stopping the music from the running engine to this one. The clock is not
// carried over; that takes SetTimeZero or SetTimeTicks.
void ZEB_DemoEngine::TakeOverSoundtrack(ZEB_DemoEngine& running)
{
    stopsSoundtrack = running.stopsSoundtrack;
    running.stopsSoundtrack = false;
}

int32_t ZEB_DemoEngine::TimeTicks() const
{
    return static_cast<int32_t>(TicksSince(chrono.startTick));
}

// Moves the zero point instead of storing a time: with the tick counter at 10000 and ticks at
// 3000, zero becomes 7000, and TimeTicks then reads 3000 and runs on from there.
void ZEB_DemoEngine::SetTimeTicks(int32_t ticks)
{
    SetTimeZero(TicksAgo(ticks));
}

void ZEB_DemoEngine::SetTimeZero(int32_t tick)
{
    chrono.startTick = tick;
}

int ZEB_DemoEngine::FindBox(const char* name) const
{
    return boxNames.Find(name);
}

int ZEB_DemoEngine::FindFunction(const char* name) const
{
    return functionNames.Find(name);
}

int ZEB_DemoEngine::FindSurface(const char* name) const
{
    return surfaceNames.Find(name);
}

ZEB_DemoEngine::LineView ZEB_DemoEngine::WiringLine(int index) const
{
    const WiredLine& line = wiring[index];
    return {line.scriptLine, line.box, line.functionCount, line.group, line.runs};
}

// Gives an index into functions. k counts from the line's first function, hence the step over its
// inputs; neither index nor k is checked, so k must be below the line's functionCount.
int ZEB_DemoEngine::LineFunction(int index, int k) const
{
    const WiredLine& line = wiring[index];
    return wired[line.firstWired + line.inputCount + k];
}

// Sets every line afresh from the given switches, so an earlier choice does not linger.
void ZEB_DemoEngine::SwitchLines(const ZEB_LineSwitches& switches)
{
    for (WiredLine& line : wiring) line.runs = switches.Runs(line.scriptLine);
}

// Describes the first switch that fits no line, muted ones before soloed ones, or returns an empty
// string when all fit. A remark's line does not count as wired, since ResolveWiring keeps no entry
// for it.
std::string ZEB_DemoEngine::UnwiredSwitch(const ZEB_LineSwitches& switches) const
{
    for (const auto& [option, lines] : {std::pair{"--mute", &switches.muted}, std::pair{"--solo", &switches.soloed}}) {
        for (const int number : *lines) {
            bool wiredThere = false;
            for (const WiredLine& line : wiring) wiredThere = wiredThere || line.scriptLine == number;
            if (!wiredThere)
                return std::string(option) + " " + std::to_string(number) + ": line " + std::to_string(number) +
                       " of " + scriptFile + " holds no wiring line";
        }
    }
    return "";
}

void ZEB_DemoEngine::UpdateFunctions(float seconds)
{
    for (ZEB_Fonction* function : functions) function->Update(seconds);
}

// The beat clock is set before the functions update, so that both stand at the same moment. The
// ticks are taken as unsigned and converted through double, which holds any 32-bit count exactly;
// a float alone would start rounding above 16777216.
void ZEB_DemoEngine::UpdateFunctionsAt(int32_t ticks)
{
    SetBeatClockAt(static_cast<uint32_t>(ticks));
    UpdateFunctions(static_cast<float>(static_cast<double>(static_cast<uint32_t>(ticks)) * SecondsPerTick));
}

// Updates only the functions that some gate reads, which is enough for LineGatesOpen to answer for
// that moment. The other functions keep the values of their last update.
void ZEB_DemoEngine::UpdateGateFunctionsAt(int32_t ticks)
{
    SetBeatClockAt(static_cast<uint32_t>(ticks));
    const float seconds = static_cast<float>(static_cast<double>(static_cast<uint32_t>(ticks)) * SecondsPerTick);
    for (const int function : gateFunctions) functions[function]->Update(seconds);
}

// Fills the shared wiredFunctions array in parameter order and leaves null in the slots the line
// does not wire. The next call overwrites it, so the contents hold for one line at a time.
void ZEB_DemoEngine::GatherFunctions(const WiredLine& line)
{
    std::memset(wiredFunctions, 0, sizeof wiredFunctions);
    const int* entry = wired.data() + line.firstWired + line.inputCount;
    for (int k = 0; k < line.functionCount; ++k, ++entry) wiredFunctions[k] = functions[*entry];
}

// Judges the gates by the values the functions last took, so one of the update methods must have
// run for the moment in question. It takes no account of whether the line is switched off.
bool ZEB_DemoEngine::LineGatesOpen(int index)
{
    const WiredLine& line = wiring[index];
    if (line.box < 0) return false;
    GatherFunctions(line);
    return ZEB_FX_Generator::GatesOpen(wiredFunctions, boxGates[line.box]);
}

// Asks the box type's gate table alone: k may be a parameter that this line does not wire.
bool ZEB_DemoEngine::ParameterIsGate(int index, int k) const
{
    const WiredLine& line = wiring[index];
    if (line.box < 0) return false;
    const ZEB_BoxGates& gates = boxGates[line.box];
    for (int g = 0; g < gates.count; ++g)
        if (gates.parameter[g] == k) return true;
    return false;
}

bool ZEB_DemoEngine::GateReads(int function) const
{
    return std::find(gateFunctions.begin(), gateFunctions.end(), function) != gateFunctions.end();
}

// Draws one frame: beat clock, then every function, then the wired lines in script order. A line
// can therefore read a surface that an earlier line has just drawn in the same frame. The caller's
// screen stands in wherever the script names the screen as output or input.
void ZEB_DemoEngine::RenderFrame(ZEB_Surface* screen)
{
    UpdateBeatClock();
    UpdateFunctions(static_cast<float>(chrono.Elapsed()));
    if (script == nullptr || wiringStart < 0) return;

    ZEB_LineProfile* profile = Services().lineProfile;
    // Sized only when the number of lines differs, so that a profiled frame normally allocates
    // nothing here.
    if (profile != nullptr && profile->lines.size() != wiring.size()) profile->lines.resize(wiring.size());
    for (size_t i = 0; i < wiring.size(); ++i) {
        const WiredLine& line = wiring[i];
        // A line switched off is passed over before its names are checked, so an undeclared box in
        // it stops nothing. Its profile entry is replaced whole, which clears the costs gathered
        // while it ran.
        if (!line.runs) {
            if (profile != nullptr) profile->lines[i] = {line.scriptLine, line.box};
            continue;
        }
        const std::chrono::steady_clock::time_point start =
            profile != nullptr ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        // The script's spelling is fetched from the stored offset only now that a message needs
        // it. Nothing below may run for such a line, as box serves there as an index.
        if (line.box < 0) {
            CopyWord(*script, line.boxWord, word);
            ReportReason("%s:%d: no box is declared with the name '%s'", scriptFile.c_str(), line.scriptLine, word);
            FatalError("variable de type FXBOX non définie : %s", word);
        }
        if (line.output == ZEB_NoSurface) {
            CopyWord(*script, line.outputWord, word);
            ReportReason("%s:%d: no surface is declared with the name '%s' for the output of box '%s'",
                         scriptFile.c_str(), line.scriptLine, word, boxNames.Name(line.box));
            FatalError("[CABLAGE] : Surface de sortie non définie : %s", word);
        }
        ZEB_Surface* output = line.output == ZEB_ScreenSurface ? screen : surfaces[line.output];
        // Cleared for each line, so that a box sees null for inputs it was not given and not the
        // surfaces of the line before.
        std::memset(wiredInputs, 0, sizeof wiredInputs);
        const int* entry = wired.data() + line.firstWired;
        for (int k = 0; k < line.inputCount; ++k, ++entry)
            wiredInputs[k] = *entry == ZEB_ScreenSurface ? screen : surfaces[*entry];
        GatherFunctions(line);
        // Read before Trace: the profile's mean is over the frames the line drew.
        const bool draws = profile != nullptr && ZEB_FX_Generator::GatesOpen(wiredFunctions, boxGates[line.box]);

        // Trace is called whether or not the gates are open; the test above serves the profile
        // alone.
        boxes[line.box]->Trace(output, wiredFunctions, wiredInputs);

        if (profile != nullptr) {
            const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start).count();
            ZEB_LineCost& cost = profile->lines[i];
            cost.scriptLine = line.scriptLine;
            cost.box = line.box;
            cost.lastNs = ns;
            cost.totalNs += ns;
            if (ns > cost.worstNs) cost.worstNs = ns;
            // If a line runs for 10 frames with its gates open in 4, totalNs covers all 10, while
            // drawnNs and drawnFrames cover the 4. Dividing the latter two gives a mean that idle
            // frames do not pull down.
            if (draws) {
                cost.drawnNs += ns;
                ++cost.drawnFrames;
            }
        }
    }
    if (profile != nullptr) ++profile->frames;
}
