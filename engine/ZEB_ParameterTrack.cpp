// Turning a parameter into a keys track: the script's text edited in place.
#include "engine/ZEB_ParameterTrack.h"

#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"
#include "functions/ZEB_KeyTrack.h"

#include <vector>

namespace {

// One line of the text: where it starts, its length without its line end.
struct TextLine {
    size_t start, length;
};

// Accepts LF, CR and CRLF ends, even mixed. The loop also visits the position just past the text,
// so a last line without an end is recorded: "a\r\nb" gives {0,1} and {3,1}. An empty text gives
// one empty line.
std::vector<TextLine> LinesOf(const std::string& text)
{
    std::vector<TextLine> lines;
    size_t start = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != '\n' && text[at] != '\r') continue;
        lines.push_back({start, at - start});
        // Steps over the LF of a CRLF pair; otherwise it would count as an extra empty line and
        // shift every later line number.
        if (at < text.size() && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        start = at + 1;
    }
    return lines;
}

// The text's first line end ("\n" when it has none).
std::string LineEndOf(const std::string& text)
{
    const size_t at = text.find_first_of("\r\n");
    if (at == std::string::npos) return "\n";
    if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
    return "\n";
}

struct Word {
    size_t start, length;
};

// Splits on spaces and tabs. Word offsets count from the start of the whole text, not of the line,
// so they can be passed straight to replace.
std::vector<Word> WordsOf(const std::string& text, const TextLine& line)
{
    std::vector<Word> words;
    size_t at = line.start;
    const size_t end = line.start + line.length;
    while (at < end) {
        while (at < end && (text[at] == ' ' || text[at] == '\t')) ++at;
        const size_t first = at;
        while (at < end && text[at] != ' ' && text[at] != '\t') ++at;
        // Trailing blanks end the line with nothing after them, which must not become an empty
        // word.
        if (at > first) words.push_back({first, at - first});
    }
    return words;
}

} // namespace

// Runs every check before editing a copy of the text, and fills *made only at the end, so a
// refusal leaves it untouched. The engine says which function the parameter uses, and the text is
// then searched for that word.
std::string MakeParameterTrack(const ZEB_DemoEngine& engine, const std::string& scriptText, int line, int k,
                               double value, int row, const std::function<bool(const std::string&)>& taken,
                               ZEB_ParameterTrack* made)
{
    // line indexes the engine's wiring lines; the script's own line number comes from
    // view.scriptLine.
    if (line < 0 || line >= engine.WiringLineCount()) return "no wiring line is selected";
    const ZEB_DemoEngine::LineView view = engine.WiringLine(line);
    if (view.box < 0) return "the line names no declared box";
    if (k < 0 || k >= view.functionCount)
        return "line " + std::to_string(view.scriptLine) + " has no parameter " + std::to_string(k);
    if (engine.ParameterIsGate(line, k))
        return "parameter " + std::to_string(k) + " is a gate of box '" + engine.BoxName(view.box) +
               "': a keys track there would switch the line, not shape it";
    const int function = engine.LineFunction(line, k);
    if (dynamic_cast<const ZEB_FnctKeys*>(engine.Function(function)) != nullptr)
        return "parameter " + std::to_string(k) + " already reads the keys function '" + engine.FunctionName(function) +
               "'";

    // Its word on the line: after the box, the output and the inputs (declared
    // surfaces, or OUT as the third word), the k-th one.
    const std::vector<TextLine> lines = LinesOf(scriptText);
    // Script lines count from 1, hence the subtraction below; testing for values under 1 first
    // keeps the cast from wrapping.
    if (view.scriptLine < 1 || static_cast<size_t>(view.scriptLine) > lines.size())
        return "the script no longer holds line " + std::to_string(view.scriptLine);
    const std::vector<Word> words = WordsOf(scriptText, lines[static_cast<size_t>(view.scriptLine - 1)]);
    const auto wordText = [&](const Word& w) { return scriptText.substr(w.start, w.length); };
    // Words 0 and 1 are the box and the output. With "BOX OUT pic f g", where pic is a surface,
    // and k = 1, the loop stops at 3 and adding k gives 4, the word g.
    size_t at = 2;
    while (at < words.size() &&
           (engine.FindSurface(wordText(words[at]).c_str()) >= 0 || (at == 2 && wordText(words[at]) == "OUT")))
        ++at;
    at += static_cast<size_t>(k);
    // Guards against a text edited since the engine loaded it: a different word here means the
    // wrong one would be replaced.
    if (at >= words.size() || wordText(words[at]) != engine.FunctionName(function))
        return "line " + std::to_string(view.scriptLine) + " of the script no longer reads '" +
               engine.FunctionName(function) + "' as parameter " + std::to_string(k) + ": reload first";

    // Where the declaration goes: before the function section's closing word.
    size_t closing = lines.size();
    // lines.size() stands for "not found", and the first match ends the search. Only a line's
    // first word is compared, so text after the closing word does no harm.
    for (size_t i = 0; i < lines.size() && closing == lines.size(); ++i) {
        const std::vector<Word> first = WordsOf(scriptText, lines[i]);
        if (!first.empty() && wordText(first[0]) == "[/ZEB_Fonction]") closing = i;
    }
    if (closing == lines.size()) return "the script has no [/ZEB_Fonction] to declare the keys function before";

    std::string name = std::string(engine.BoxName(view.box)) + "_p" + std::to_string(k);
    // Both the function name and the file name must be free. For box BOX and k = 1 the candidates
    // are BOX_p1, BOX_p1_2, BOX_p1_3 and so on.
    for (int n = 2; engine.FindFunction(name.c_str()) >= 0 || taken(name + ".keys"); ++n)
        name = std::string(engine.BoxName(view.box)) + "_p" + std::to_string(k) + "_" + std::to_string(n);
    // The engine cuts longer declared names, so its stored name would no longer equal the word on
    // the wiring line.
    if (static_cast<int>(name.size()) > ZEB_DemoEngine::MaxName) return "the box's name is too long for a keys name";

    const std::string lineEnd = LineEndOf(scriptText);
    std::string script = scriptText;
    // The later edit first, so that the earlier offset stays right.
    const size_t declareAt = lines[closing].start;
    const Word& word = words[at];
    const std::string declaration = "ZEB_FnctKeys " + name + " \"" + name + ".keys\"" + lineEnd;
    // Either section may come first in the text, so the order of the two edits depends on which
    // offset is larger.
    if (word.start > declareAt) {
        script.replace(word.start, word.length, name);
        script.insert(declareAt, declaration);
    } else {
        script.insert(declareAt, declaration);
        script.replace(word.start, word.length, name);
    }
    made->name = name;
    made->keysFile = name + ".keys";
    // A single step key at row carries the parameter's value.
    made->keysText = ZEB_KeyTrack::KeyLine({row, value, ZEB_Interpolation::Step}) + "\n";
    made->script = std::move(script);
    return "";
}
