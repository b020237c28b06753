// Script loading, declarations, name lookups and the per-frame wiring interpreter.
#include "engine/ZEB_DemoEngine.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Workers.h"
#include "engine/ZEB_BoxTypes.h"
#include "engine/ZEB_FunctionTypes.h"
#include "engine/ZEB_Soundtrack.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool IsKeyword(const char* word)
{
    return std::strncmp(word, "ZEB_", 4) == 0;
}

int FindName(const std::vector<std::string>& names, const char* name)
{
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i].c_str(), name) == 0) return i;
    return -1;
}

} // namespace

ZEB_DemoEngine::~ZEB_DemoEngine()
{
    if (ZEB_Soundtrack* soundtrack = InstalledSoundtrack()) soundtrack->Stop();
    for (ZEB_Fonction* function : functions) delete function;
    functions.clear();
    functionNames.clear();
    for (ZEB_Surface* surface : surfaces) delete surface;
    surfaces.clear();
    surfaceNames.clear();
    for (ZEB_FX_Generator* box : boxes) delete box;
    boxes.clear();
    boxNames.clear();
    delete script;
    delete[] scriptBytes;
}

int ZEB_DemoEngine::LoadScript(const char* fileName)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return 1;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // The text's size and the four NULs after it must fit an int.
    if (size < 0 || size > INT_MAX - 4 || std::fseek(file, 0, SEEK_SET) != 0) {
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

    // Boxes first, then functions, then surfaces: each kind exists before the next.
    if (ParseBoxSection() != 0 || ParseFunctionSection() != 0 || ParseSurfaceSection() != 0 || FindWiring() != 0)
        return 2;
    return 0;
}

void ZEB_DemoEngine::Start()
{
    StartWorkerThreads(); // before the first frame, which must not wait or allocate for them
    if (ZEB_Soundtrack* soundtrack = InstalledSoundtrack()) soundtrack->Start();
    chrono.Reset();
}

int ZEB_DemoEngine::SeekWord(const char* target)
{
    script->position = 0;
    while (script->ReadWord(word, sizeof word) != 0)
        if (std::strcmp(word, target) == 0) return 0;
    return 1;
}

// In the declaration sections every word that does not begin with "ZEB_" is passed
// over, so remarks may stand there. A box's parameter text is only peeked, so its
// words are then read as section words too.
int ZEB_DemoEngine::ParseBoxSection()
{
    if (SeekWord("[ZEB_FX_Generator]") != 0) return 1;
    char name[MaxName + 1];
    for (;;) {
        if (script->ReadWord(word, sizeof word) == 0) return 1;
        if (std::strcmp(word, "[/ZEB_FX_Generator]") == 0) return 0;
        if (!IsKeyword(word)) continue;
        script->ReadWord(name, sizeof name);
        script->PeekRestOfLine(line, sizeof line);
        const ZEB_BoxCreator create = FindBoxType(word);
        if (create == nullptr) FatalError("[ZEB_FX_Generator] : Type de FXBOX inconnu!! : %s", word);
        ZEB_FX_Generator* box = create();
        box->ReadParameters(line);
        boxes.push_back(box);
        boxNames.emplace_back(name);
    }
}

// Function and surface texts are read as lines: a name that ends its line takes the
// next non-blank line as its text.
int ZEB_DemoEngine::ParseFunctionSection()
{
    if (SeekWord("[ZEB_Fonction]") != 0) return 1;
    char name[MaxName + 1];
    for (;;) {
        if (script->ReadWord(word, sizeof word) == 0) return 1;
        if (std::strcmp(word, "[/ZEB_Fonction]") == 0) return 0;
        if (!IsKeyword(word)) continue;
        script->ReadWord(name, sizeof name);
        script->ReadLine(line, sizeof line);
        const ZEB_FunctionCreator create = FindFunctionType(word);
        if (create == nullptr) FatalError("[ZEB_Fonction] : Type de fonction inconnue!! : %s", word);
        ZEB_Fonction* function = create();
        function->ReadParameters(line);
        functions.push_back(function);
        functionNames.emplace_back(name);
    }
}

int ZEB_DemoEngine::ParseSurfaceSection()
{
    if (SeekWord("[ZEB_Surface]") != 0) return 1;
    char name[MaxName + 1];
    for (;;) {
        if (script->ReadWord(word, sizeof word) == 0) return 1;
        if (std::strcmp(word, "[/ZEB_Surface]") == 0) return 0;
        if (!IsKeyword(word)) continue;
        script->ReadWord(name, sizeof name);
        script->ReadLine(line, sizeof line);
        ZEB_Surface* surface = new ZEB_Surface();
        surface->InitFromText(line);
        surfaces.push_back(surface);
        surfaceNames.emplace_back(name);
    }
}

int ZEB_DemoEngine::FindWiring()
{
    if (SeekWord("[CABLAGE]") != 0) return 1;
    wiringStart = script->position;
    return 0;
}

int ZEB_DemoEngine::FindBox(const char* name) const
{
    return FindName(boxNames, name);
}

int ZEB_DemoEngine::FindFunction(const char* name) const
{
    return FindName(functionNames, name);
}

int ZEB_DemoEngine::FindSurface(const char* name) const
{
    return FindName(surfaceNames, name);
}

bool ZEB_DemoEngine::TakeWord(ZEB_ScriptText& lineText)
{
    wordFits = lineText.ReadWord(word, sizeof word) <= MaxName;
    return wordFits;
}

// A wiring line: box, output ("OUT" is the screen), an optional "OUT" as input 0,
// input surfaces, functions; the first word that fits neither list ends the line.
// Beyond MaxWired, further surfaces and functions are passed over, not stored.
void ZEB_DemoEngine::RenderFrame(ZEB_Surface* screen)
{
    UpdateBeatClock();
    const float time = static_cast<float>(chrono.Elapsed());
    for (ZEB_Fonction* function : functions) function->Update(time);
    if (script == nullptr || wiringStart < 0) return;

    script->position = wiringStart;
    for (;;) {
        const int length = script->ReadLine(line, sizeof line);
        if (length == 0 || std::strcmp(line, "[/CABLAGE]") == 0) return;
        ZEB_ScriptText lineText(line, length);
        std::memset(wiredInputs, 0, sizeof wiredInputs);
        std::memset(wiredFunctions, 0, sizeof wiredFunctions);

        TakeWord(lineText);
        if (word[0] == ';') continue;
        const int box = wordFits ? FindBox(word) : -1;
        if (box < 0) FatalError("variable de type FXBOX non définie : %s", word);

        TakeWord(lineText);
        ZEB_Surface* output = screen;
        if (std::strcmp(word, "OUT") != 0) {
            const int index = wordFits ? FindSurface(word) : -1;
            if (index < 0) FatalError("[CABLAGE] : Surface de sortie non définie : %s", word);
            output = surfaces[index];
        }

        int inputCount = 0;
        TakeWord(lineText);
        if (std::strcmp(word, "OUT") == 0) {
            wiredInputs[inputCount++] = screen;
            TakeWord(lineText);
        }
        for (int index; wordFits && (index = FindSurface(word)) >= 0; TakeWord(lineText))
            if (inputCount < ZEB_FX_Generator::MaxWired) wiredInputs[inputCount++] = surfaces[index];

        int functionCount = 0;
        for (int index; wordFits && (index = FindFunction(word)) >= 0; TakeWord(lineText))
            if (functionCount < ZEB_FX_Generator::MaxWired) wiredFunctions[functionCount++] = functions[index];

        boxes[box]->Trace(output, wiredFunctions, wiredInputs);
    }
}
