// Reading the declaration sections and resolving wiring lines.
#include "engine/ZEB_ScriptReader.h"

#include <algorithm>
#include <cstring>

namespace {

struct SectionWords {
    const char* open;
    const char* close;
    // Such words are then met by the keyword loop itself, so a closing word on a box's line still
    // ends the section.
    bool peekText; // boxes: the text stays to be read as section words
};

const SectionWords& WordsOf(ZEB_DeclarationKind kind)
{
    static const SectionWords Sections[] = {
        {"[ZEB_FX_Generator]", "[/ZEB_FX_Generator]", true},
        {"[ZEB_Fonction]", "[/ZEB_Fonction]", false},
        {"[ZEB_Surface]", "[/ZEB_Surface]", false},
    };
    // The kind's value is the index, so the rows must stay in the order of the enumeration.
    return Sections[static_cast<int>(kind)];
}

bool IsOpeningWord(const char* word)
{
    for (const SectionWords& section : {WordsOf(ZEB_DeclarationKind::Box), WordsOf(ZEB_DeclarationKind::Function),
                                        WordsOf(ZEB_DeclarationKind::Surface)})
        if (std::strcmp(word, section.open) == 0) return true;
    return false;
}

// Whether the first word of text, after blanks, is exactly word.
bool FirstWordIs(const char* text, const char* word)
{
    text += std::strspn(text, " \t");
    const size_t length = std::strlen(word);
    return std::strncmp(text, word, length) == 0 && (text[length] == '\0' || std::strchr(" \t\r\n", text[length]));
}

} // namespace

// A repeated name takes a position of its own but leaves the first entry in place: after "a", "b",
// "a", looking up "a" gives 0.
void ZEB_NameIndex::Add(const char* name)
{
    names.emplace_back(name);
    first.try_emplace(names.back(), Count() - 1);
}

int ZEB_NameIndex::Find(const char* name) const
{
    const auto found = first.find(std::string_view(name));
    return found == first.end() ? -1 : found->second;
}

void ZEB_NameIndex::Clear()
{
    names.clear();
    first.clear();
}

// Records where each line ends. "\r\n" counts once, at its '\n', and a '\r' alone counts as a line
// end too.
void ZEB_LineNumbers::Index(const char* text, int size)
{
    breaks.clear();
    for (int i = 0; i < size; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= size || text[i + 1] != '\n'))) breaks.push_back(i);
}

int ZEB_LineNumbers::LineAt(int offset) const
{
    return 1 + static_cast<int>(std::lower_bound(breaks.begin(), breaks.end(), offset) - breaks.begin());
}

bool SeekScriptWord(ZEB_ScriptText& script, const char* target)
{
    char word[ZEB_MaxName + 1];
    // Each search starts from the top, so sections may stand in any order. On success the position
    // is left just after the word, where the section's content begins.
    script.position = 0;
    while (script.ReadWord(word, sizeof word) != 0)
        if (std::strcmp(word, target) == 0) return true;
    return false;
}

const char* SectionOpeningWord(ZEB_DeclarationKind kind)
{
    return WordsOf(kind).open;
}

const char* SectionClosingWord(ZEB_DeclarationKind kind)
{
    return WordsOf(kind).close;
}

// Finds the section, then hands each declaration to the sink until the closing word or the end of
// the text. Irregularities are only noted in the progress record, and reading goes on.
ZEB_SectionEnd ReadDeclarations(ZEB_ScriptText& script, ZEB_DeclarationKind kind, ZEB_DeclarationSink& sink,
                                ZEB_SectionProgress* progress)
{
    const SectionWords& section = WordsOf(kind);
    ZEB_SectionProgress ownProgress;
    ZEB_SectionProgress& met = progress != nullptr ? *progress : ownProgress;
    met = {};
    if (!SeekScriptWord(script, section.open)) return ZEB_SectionEnd::NoOpeningWord;
    met.openOffset = script.position - static_cast<int>(std::strlen(section.open));
    char keyword[ZEB_MaxName + 1];
    char name[ZEB_MaxName + 1];
    char text[ZEB_ScriptText::MaxLine + 1];
    for (;;) {
        const int length = script.ReadWord(keyword, sizeof keyword);
        if (length == 0) return ZEB_SectionEnd::NoClosingWord;
        if (std::strcmp(keyword, section.close) == 0) return ZEB_SectionEnd::Closed;
        // Tested before the filter below, which would pass over these words because they do not
        // begin with "ZEB_". Only the first one is kept.
        if (met.strayOffset < 0 && (std::strcmp(keyword, "[CABLAGE]") == 0 || IsOpeningWord(keyword)))
            met.strayOffset = script.position - length;
        // Also skips a box's parameter words, which were only peeked at and come round again as
        // keywords.
        if (std::strncmp(keyword, "ZEB_", 4) != 0) continue;
        // Taken now, because reading the name and the text moves the position on.
        const int offset = script.position - length;
        script.ReadWord(name, sizeof name);
        if (section.peekText)
            script.PeekRestOfLine(text, sizeof text);
        else
            script.ReadLine(text, sizeof text);
        // Here the rest of the line has been consumed, so a closing word in it cannot end the
        // section; the first declaration that swallowed one is remembered.
        if (met.closerTakenAt < 0 && !section.peekText && FirstWordIs(text, section.close)) met.closerTakenAt = offset;
        // The pointers lead to local buffers that the next declaration overwrites, so a sink must
        // copy what it keeps.
        sink.Declare(kind, {keyword, name, text, offset, &met});
    }
}

// Takes the next word of the line and gives its span in the whole script, by adding the line's
// offset, so that CopyWord can fetch it later.
bool ZEB_WiringReader::TakeWord(ZEB_ScriptText& lineText, int lineOffset, ZEB_WordSpan* span)
{
    const int length = lineText.ReadWord(word, sizeof word);
    *span = {lineOffset + lineText.position - length, length};
    // The empty word at the end of a line is no name, not even that of a declaration
    // whose name was empty: the lists would never end.
    wordFits = length > 0 && length <= ZEB_MaxName;
    return wordFits;
}

// Resolves one line in the order box, output, inputs, functions. Unknown names are no failure
// here: they leave -1 or ZEB_NoSurface, and false means only that the wiring has ended.
bool ZEB_WiringReader::Next(ZEB_ScriptText& script, ZEB_WiringLine* into)
{
    const int length = script.ReadLine(line, sizeof line);
    if (length == 0 || std::strcmp(line, "[/CABLAGE]") == 0) return false;
    ZEB_WiringLine& wired = *into;
    wired.offset = script.position - length;
    // The caller may pass the same object for each line, so everything from the previous one is
    // reset first.
    wired.inputs.clear();
    wired.functions.clear();
    wired.firstDroppedInput = wired.firstDroppedFunction = wired.stopWord = wired.outputWord = {};
    wired.box = -1;
    wired.output = ZEB_NoSurface;
    wired.stopWordIsSurface = false;
    ZEB_ScriptText lineText(line, length);
    ZEB_WordSpan span;

    TakeWord(lineText, wired.offset, &wired.boxWord);
    wired.remark = word[0] == ';';
    if (wired.remark) return true;
    wired.box = FindIn(boxes);

    TakeWord(lineText, wired.offset, &wired.outputWord);
    // Tested before the surfaces, so "OUT" is the screen even if a surface is declared under that
    // name.
    if (std::strcmp(word, "OUT") == 0) {
        wired.output = ZEB_ScreenSurface;
    } else {
        const int index = FindIn(surfaces);
        wired.output = index >= 0 ? index : ZEB_NoSurface;
    }

    TakeWord(lineText, wired.offset, &span);
    // As an input, the screen is recognised only in first place; a later "OUT" is looked up like
    // an ordinary surface name.
    if (std::strcmp(word, "OUT") == 0) {
        wired.inputs.push_back(ZEB_ScreenSurface);
        TakeWord(lineText, wired.offset, &span);
    }
    // Tests the word already taken, then takes the next. The first word that is no surface stays
    // current, and the function loop starts with it.
    for (int index; (index = FindIn(surfaces)) >= 0; TakeWord(lineText, wired.offset, &span)) {
        wired.inputs.push_back(index);
        // True once per line, at the first name beyond the limit, while the list goes on growing
        // so that its size tells how many were written.
        if (wired.inputs.size() == ZEB_FX_Generator::MaxWired + 1) wired.firstDroppedInput = span;
    }
    for (int index; (index = FindIn(functions)) >= 0; TakeWord(lineText, wired.offset, &span)) {
        wired.functions.push_back(index);
        if (wired.functions.size() == ZEB_FX_Generator::MaxWired + 1) wired.firstDroppedFunction = span;
    }
    // The word neither loop accepted, of length 0 when the line ended there.
    wired.stopWord = span;
    wired.stopWordIsSurface = FindIn(surfaces) >= 0;
    return true;
}

void CopyWord(const ZEB_ScriptText& script, const ZEB_WordSpan& span, char (&word)[ZEB_MaxName + 1])
{
    // A word longer than the buffer is cut, and an empty span gives an empty string.
    const int length = std::min(span.length, ZEB_MaxName);
    std::memcpy(word, script.text + span.offset, static_cast<size_t>(length));
    word[length] = '\0';
}
