// Script loading, declarations, name lookups and the per-frame wiring interpreter.
#include "engine/ZEB_DemoEngine.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "engine/ZEB_BoxTypes.h"
#include "engine/ZEB_FunctionTypes.h"
#include "engine/ZEB_LineProfile.h"
#include "engine/ZEB_Soundtrack.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

ZEB_DemoEngine::~ZEB_DemoEngine()
{
    if (ZEB_Soundtrack* soundtrack = InstalledSoundtrack(); soundtrack != nullptr && stopsSoundtrack)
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

int ZEB_DemoEngine::LoadScript(const char* fileName, ZEB_ScriptListener* scriptListener)
{
    ResetSharedBoxState(); // before the first box is made: a second run repeats the first
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return 1;
    // A directory opens too; its size is none, not LONG_MAX.
    const long long size = RegularFileSize(file);
    if (size < 0)
        std::fprintf(stderr, "%s: cannot read: not a regular file\n", fileName);
    else if (size > MaxScriptBytes)
        std::fprintf(stderr, "%s: a script of %lld bytes is over the limit of %lld\n", fileName, size, MaxScriptBytes);
    if (size < 0 || size > MaxScriptBytes) {
        std::fclose(file);
        return 1;
    }
    char* bytes = new (std::nothrow) char[size + 4]();
    if (bytes == nullptr) {
        std::fclose(file);
        return 1;
    }
    const size_t read = std::fread(bytes, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    if (read != static_cast<size_t>(size)) {
        delete[] bytes;
        return 1;
    }
    scriptBytes = bytes;
    script = new ZEB_ScriptText(scriptBytes, static_cast<int>(size));
    lineNumbers.Index(script->text, script->size);

    // Boxes first, then functions, then surfaces: each kind exists before the next.
    struct Creator final : ZEB_DeclarationSink {
        explicit Creator(ZEB_DemoEngine& engine) : engine(engine) {}
        void Declare(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration) override
        {
            engine.Declare(kind, declaration);
        }
        ZEB_DemoEngine& engine;
    } creator(*this);
    listener = scriptListener;
    int result = 2;
    if (ReadDeclarations(*script, ZEB_DeclarationKind::Box, creator) &&
        ReadDeclarations(*script, ZEB_DeclarationKind::Function, creator) &&
        ReadDeclarations(*script, ZEB_DeclarationKind::Surface, creator) && SeekScriptWord(*script, "[CABLAGE]")) {
        wiringStart = script->position;
        ResolveWiring();
        result = 0;
    }
    listener = nullptr;
    return result;
}

void ZEB_DemoEngine::Declare(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration)
{
    if (listener != nullptr) listener->Declared(kind, declaration);
    switch (kind) {
    case ZEB_DeclarationKind::Box: {
        const ZEB_BoxCreator create = FindBoxType(declaration.keyword);
        if (create == nullptr) FatalError("[ZEB_FX_Generator] : Type de FXBOX inconnu!! : %s", declaration.keyword);
        // In the table before its set-up, which may end the program: the engine
        // releases it then like the rest.
        boxes.push_back(create());
        boxNames.Add(declaration.name);
        boxes.back()->ReadParameters(declaration.text);
        break;
    }
    case ZEB_DeclarationKind::Function: {
        const ZEB_FunctionCreator create = FindFunctionType(declaration.keyword);
        if (create == nullptr) FatalError("[ZEB_Fonction] : Type de fonction inconnue!! : %s", declaration.keyword);
        ZEB_Fonction* function = create();
        function->ReadParameters(declaration.text);
        functions.push_back(function);
        functionNames.Add(declaration.name);
        break;
    }
    case ZEB_DeclarationKind::Surface: {
        ZEB_Surface* surface = new ZEB_Surface();
        surfaces.push_back(surface);
        surfaceNames.Add(declaration.name);
        surface->InitFromText(declaration.text);
        surfacePixels += static_cast<long long>(surface->width) * surface->height;
        if (surfacePixels > MaxSurfacePixels)
            FatalError("[ZEB_Surface] : surface %s: the surfaces hold more than %lld pixels in all, the limit",
                       declaration.name, MaxSurfacePixels);
        break;
    }
    }
}

// The names never change after loading, so each line resolves once to the same
// result it would give every frame; what a line does wrong is kept for the moment a
// frame reaches it.
void ZEB_DemoEngine::ResolveWiring()
{
    ZEB_WiringReader reader(boxNames, functionNames, surfaceNames);
    ZEB_WiringLine line;
    script->position = wiringStart;
    while (reader.Next(*script, &line)) {
        if (listener != nullptr) listener->Wired(line);
        if (line.remark) continue;
        WiredLine kept{ScriptLineAt(line.offset), line.box, line.output, static_cast<int>(wired.size()), 0, 0,
                       line.boxWord, line.outputWord};
        for (int input : line.inputs) {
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
    }
}

void ZEB_DemoEngine::Start()
{
    if (ZEB_Soundtrack* soundtrack = InstalledSoundtrack()) soundtrack->Start(0, false);
    stopsSoundtrack = true;
    chrono.Reset();
}

void ZEB_DemoEngine::StartSeekable(int32_t fromTicks)
{
    if (ZEB_Soundtrack* soundtrack = InstalledSoundtrack()) soundtrack->Start(fromTicks, true);
    stopsSoundtrack = true;
    SetTimeTicks(fromTicks);
}

void ZEB_DemoEngine::TakeOver(ZEB_DemoEngine& running)
{
    stopsSoundtrack = running.stopsSoundtrack;
    running.stopsSoundtrack = false;
    chrono.startTick = running.chrono.startTick;
}

int32_t ZEB_DemoEngine::TimeTicks() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(chrono.startTick));
}

void ZEB_DemoEngine::SetTimeTicks(int32_t ticks)
{
    chrono.startTick = static_cast<int32_t>(static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(ticks));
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

void ZEB_DemoEngine::RenderFrame(ZEB_Surface* screen)
{
    UpdateBeatClock();
    const float time = static_cast<float>(chrono.Elapsed());
    for (ZEB_Fonction* function : functions) function->Update(time);
    if (script == nullptr || wiringStart < 0) return;

    ZEB_LineProfile* profile = InstalledLineProfile();
    if (profile != nullptr && profile->lines.size() != wiring.size()) profile->lines.resize(wiring.size());
    for (size_t i = 0; i < wiring.size(); ++i) {
        const WiredLine& line = wiring[i];
        const std::chrono::steady_clock::time_point start =
            profile != nullptr ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        if (line.box < 0) {
            CopyWord(*script, line.boxWord, word);
            FatalError("variable de type FXBOX non définie : %s", word);
        }
        if (line.output == ZEB_NoSurface) {
            CopyWord(*script, line.outputWord, word);
            FatalError("[CABLAGE] : Surface de sortie non définie : %s", word);
        }
        ZEB_Surface* output = line.output == ZEB_ScreenSurface ? screen : surfaces[line.output];
        std::memset(wiredInputs, 0, sizeof wiredInputs);
        std::memset(wiredFunctions, 0, sizeof wiredFunctions);
        const int* entry = wired.data() + line.firstWired;
        for (int k = 0; k < line.inputCount; ++k, ++entry)
            wiredInputs[k] = *entry == ZEB_ScreenSurface ? screen : surfaces[*entry];
        for (int k = 0; k < line.functionCount; ++k, ++entry) wiredFunctions[k] = functions[*entry];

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
        }
    }
    if (profile != nullptr) ++profile->frames;
}
