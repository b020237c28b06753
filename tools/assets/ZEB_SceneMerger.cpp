// Scene files to one script: parse each scene, check that its declared names carry
// its prefix, lay the scenes end to end in patterns and emit the four sections, with
// the fader lines of the scenes' fades.
#include "tools/assets/ZEB_SceneMerger.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>

namespace {

const char* const OpeningWords[4] = {"[ZEB_FX_Generator]", "[ZEB_Fonction]", "[ZEB_Surface]", "[CABLAGE]"};
const char* const ClosingWords[4] = {"[/ZEB_FX_Generator]", "[/ZEB_Fonction]", "[/ZEB_Surface]", "[/CABLAGE]"};
enum { BoxSection, FunctionSection, SurfaceSection, WiringSection, SectionCount };

// "fadein black 1": the scene's first second rises from black; "fadeout white 0.5":
// its last half second goes to white. No colour: no fade.
struct Fade {
    std::string colour; // "black", "white" or empty
    double seconds = 0.0;
};

struct Scene {
    std::string file;
    std::string name; // the part after "NN_", also the prefix of its names
    int patterns = 0;
    Fade fadeIn, fadeOut;
    bool calm = false; // "music calm"
    std::vector<std::string> lines[SectionCount];
};

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word) words.push_back(word);
    return words;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "NN_name.txt" gives "name"; empty when the file name does not follow the pattern.
std::string SceneName(const std::string& path)
{
    const std::string base = BaseName(path);
    const size_t underscore = base.find('_');
    if (underscore == std::string::npos || underscore == 0 || base.size() < 4 ||
        base.compare(base.size() - 4, 4, ".txt") != 0)
        return "";
    for (size_t i = 0; i < underscore; ++i)
        if (!std::isdigit(static_cast<unsigned char>(base[i]))) return "";
    const std::string name = base.substr(underscore + 1, base.size() - 4 - underscore - 1);
    if (name.empty()) return "";
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return "";
    return name;
}

int Fail(const std::string& file, int line, const std::string& message)
{
    if (line > 0)
        std::fprintf(stderr, "zebassets: %s:%d: %s\n", file.c_str(), line, message.c_str());
    else
        std::fprintf(stderr, "zebassets: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

// Declarations: only the first word of a line may begin with "ZEB_" (the script
// loader would start a new declaration at any other), and the declared name must
// carry the scene's prefix.
int CheckDeclaration(const Scene& scene, int section, int lineNumber, const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0].rfind("ZEB_", 0) != 0) {
        for (const std::string& word : words)
            if (word.rfind("ZEB_", 0) == 0)
                return Fail(scene.file, lineNumber, "only the first word of a line may begin with ZEB_: " + word);
        return 0; // a remark
    }
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i].rfind("ZEB_", 0) == 0)
            return Fail(scene.file, lineNumber, "only the first word of a line may begin with ZEB_: " + words[i]);
    const std::string prefix = scene.name + "_";
    if (words.size() < 2) return Fail(scene.file, lineNumber, "declaration without a name: " + words[0]);
    if (words[1].rfind(prefix, 0) != 0 || words[1].size() == prefix.size())
        return Fail(scene.file, lineNumber, "name " + words[1] + " must begin with " + prefix);
    for (const char* own : {"Slot", "Time", "EnterFade", "LeaveFade"})
        if (words[1] == prefix + own)
            return Fail(scene.file, lineNumber, "the tool declares " + words[1] + " itself: choose another name");
    // A function or surface whose name ends its line would take the next line as
    // its parameters.
    if (words.size() < 3 && section != BoxSection)
        return Fail(scene.file, lineNumber, "keep the parameters of " + words[1] + " on its line");
    return 0;
}

std::string FormatSeconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", seconds);
    return text;
}

int ReadScene(const std::string& file, Scene* scene)
{
    scene->file = file;
    scene->name = SceneName(file);
    if (scene->name.empty()) return Fail(file, 0, "scene files are named NN_name.txt (name: letters, digits, _)");
    std::ifstream input(file);
    if (!input) return Fail(file, 0, "cannot read the scene file");

    int section = -1; // -1 outside every section
    bool seenSection = false;
    std::string raw;
    for (int lineNumber = 1; std::getline(input, raw); ++lineNumber) {
        const std::string line = Trim(raw);
        if (section < 0) {
            if (line.empty() || line[0] == '#') continue;
            const auto opening = std::find(std::begin(OpeningWords), std::end(OpeningWords), line);
            if (opening != std::end(OpeningWords)) {
                section = static_cast<int>(opening - std::begin(OpeningWords));
                seenSection = true;
                continue;
            }
            const std::vector<std::string> words = Words(line);
            if (!seenSection && words.size() == 2 && words[0] == "patterns") {
                char* end = nullptr;
                const long patterns = std::strtol(words[1].c_str(), &end, 10);
                if (*end != '\0' || patterns < 1 || patterns > 1000)
                    return Fail(file, lineNumber, "patterns takes a whole number from 1 to 1000");
                scene->patterns = static_cast<int>(patterns);
                continue;
            }
            if (!seenSection && words.size() == 3 && (words[0] == "fadein" || words[0] == "fadeout")) {
                char* end = nullptr;
                const double seconds = std::strtod(words[2].c_str(), &end);
                if ((words[1] != "black" && words[1] != "white") || *end != '\0' || !(seconds > 0.0) ||
                    seconds > 60.0)
                    return Fail(file, lineNumber, words[0] + " takes black or white and a number of seconds: " + line);
                Fade& fade = words[0] == "fadein" ? scene->fadeIn : scene->fadeOut;
                fade.colour = words[1];
                fade.seconds = seconds;
                continue;
            }
            if (!seenSection && words.size() == 2 && words[0] == "music") {
                if (words[1] != "calm" && words[1] != "full")
                    return Fail(file, lineNumber, "music takes calm or full: " + line);
                scene->calm = words[1] == "calm";
                continue;
            }
            return Fail(file, lineNumber, "expected patterns N, fadein, fadeout, music, a # remark or a section: " + line);
        }
        if (line == ClosingWords[section]) {
            section = -1;
            continue;
        }
        for (int other = 0; other < SectionCount; ++other)
            if (line == OpeningWords[other] || line == ClosingWords[other])
                return Fail(file, lineNumber, std::string(ClosingWords[section]) + " expected before " + line);
        if (line.empty() || line[0] == '#') continue;
        if (section != WiringSection && CheckDeclaration(*scene, section, lineNumber, line) != 0) return 1;
        scene->lines[section].push_back(line);
    }
    if (section >= 0) return Fail(file, 0, std::string(ClosingWords[section]) + " missing");
    if (scene->patterns == 0) return Fail(file, 0, "patterns N missing before the first section");
    return 0;
}

// The fader line and its level function for one fade of a scene that runs from
// start to end seconds: the level climbs from 0 to 1 toward the cut (fade out) or
// falls from 1 to 0 after it (fade in). Elsewhere in the scene the level is below 0,
// which the fader takes as 0 (no change); outside the scene its slot gate is shut.
void EmitFade(const Scene& scene, const Fade& fade, bool in, double start, double end, std::string* functions,
              std::string* wiring)
{
    if (fade.colour.empty()) return;
    const std::string level = scene.name + (in ? "_EnterFade" : "_LeaveFade");
    const double speed = (in ? -1.0 : 1.0) / fade.seconds;
    const double from = in ? start : end - fade.seconds;
    *functions += "ZEB_FnctTime       " + level + " " + FormatSeconds(speed) + " " + FormatSeconds(from) + " " +
                  (in ? "1" : "0") + "\n";
    *wiring += std::string(fade.colour == "black" ? "Demo_ToBlack" : "Demo_ToWhite") + " OUT " + level + " " +
               scene.name + "_Slot Demo_One\n";
}

// True when one of the scene's wiring lines holds word as a whole word.
bool WiresWord(const Scene& scene, const std::string& word)
{
    for (const std::string& line : scene.lines[WiringSection]) {
        std::istringstream words(line);
        std::string each;
        while (words >> each)
            if (each == word) return true;
    }
    return false;
}

} // namespace

std::vector<std::string> ListSceneFiles(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) files.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

int MergeScenes(const std::vector<std::string>& sceneFiles, int bpm, double demoSeconds, ZEB_MergedScript* merged)
{
    std::vector<Scene> scenes(sceneFiles.size());
    std::set<std::string> names;
    for (size_t i = 0; i < sceneFiles.size(); ++i) {
        if (ReadScene(sceneFiles[i], &scenes[i]) != 0) return 1;
        if (!names.insert(scenes[i].name).second)
            return Fail(sceneFiles[i], 0, "another scene is already named " + scenes[i].name);
    }
    if (scenes.empty()) {
        std::fprintf(stderr, "zebassets: no scene files\n");
        return 1;
    }

    // Pattern p runs from p x patternSeconds; the demo's last pattern is the one
    // its final second falls in. The last scene's slot never closes.
    const double patternSeconds = 480.0 / bpm;
    const int lastPattern = static_cast<int>(demoSeconds / patternSeconds);
    constexpr int OpenEnd = 99999;

    std::string functions = "ZEB_FnctSin        Demo_One 0 0 0 1\n"
                            "ZEB_FnctConstante  Demo_Zero 0\n";
    std::string wiring;
    bool fades = false;
    int first = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Scene& scene = scenes[i];
        const int last = i + 1 == scenes.size() ? OpenEnd : first + scene.patterns - 1;
        if (first > lastPattern)
            merged->notes.push_back(scene.name + " starts at pattern " + std::to_string(first) +
                                    ", after the demo's end (pattern " + std::to_string(lastPattern) +
                                    "): it is never seen; shorten the scenes before it");
        functions += "ZEB_FnctIntervale  " + scene.name + "_Slot " + std::to_string(first) + " " +
                     std::to_string(last) + "\n";
        // The scene's clock only where its wiring uses it: the script check reports
        // declared functions that no line wires.
        if (WiresWord(scene, scene.name + "_Time"))
            functions += "ZEB_FnctTime       " + scene.name + "_Time 1 " + FormatSeconds(first * patternSeconds) +
                         " 0\n";
        for (const std::string& line : scene.lines[FunctionSection]) functions += line + "\n";
        const std::string until = last == OpenEnd ? "the end" : FormatSeconds((last + 1) * patternSeconds) + " s";
        wiring += "; " + scene.name + ": patterns " + std::to_string(first) + " to " +
                  (last == OpenEnd ? std::string("the end") : std::to_string(last)) + ", from " +
                  FormatSeconds(first * patternSeconds) + " s to " + until + "\n";
        for (const std::string& line : scene.lines[WiringSection]) wiring += line + "\n";
        // The last scene ends with the demo.
        const double start = first * patternSeconds;
        const double end = last == OpenEnd ? demoSeconds : (last + 1) * patternSeconds;
        if (first <= lastPattern && (scene.fadeIn.seconds > end - start || scene.fadeOut.seconds > end - start))
            return Fail(scene.file, 0, "a fade longer than the scene");
        EmitFade(scene, scene.fadeIn, true, start, end, &functions, &wiring);
        EmitFade(scene, scene.fadeOut, false, start, end, &functions, &wiring);
        fades = fades || !scene.fadeIn.colour.empty() || !scene.fadeOut.colour.empty();
        merged->sceneStarts.push_back(first);
        merged->sceneCalm.push_back(scene.calm);
        first += scene.patterns;
    }

    std::string& text = merged->text;
    text = "Example demo script, written by zebassets from tools/demo/scenes:\n"
           "edit the scene files, not this file.\n\n";
    text += std::string(OpeningWords[BoxSection]) + "\n";
    for (const Scene& scene : scenes)
        for (const std::string& line : scene.lines[BoxSection]) text += line + "\n";
    if (fades) text += "ZEB_BoxFader       Demo_ToBlack sub\nZEB_BoxFader       Demo_ToWhite add\n";
    text += std::string(ClosingWords[BoxSection]) + "\n\n";
    text += std::string(OpeningWords[FunctionSection]) + "\n" + functions + ClosingWords[FunctionSection] + "\n\n";
    text += std::string(OpeningWords[SurfaceSection]) + "\n";
    for (const Scene& scene : scenes) {
        for (const std::string& line : scene.lines[SurfaceSection]) {
            text += line + "\n";
            const size_t open = line.find('"');
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos) merged->pictures.push_back(line.substr(open + 1, close - open - 1));
        }
    }
    text += std::string(ClosingWords[SurfaceSection]) + "\n\n";
    text += std::string(OpeningWords[WiringSection]) + "\n" + wiring + ClosingWords[WiringSection] + "\n";
    return 0;
}
