// The one reader of the script's grammar: the declaration sections and the wiring
// lines, word for word as a run reads them. The engine's loading resolves every
// wiring line through it once; the script check listens to the same reading and
// only reports.
#pragma once

#include "boxes/ZEB_FX_Generator.h"
#include "engine/ZEB_ScriptText.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Longest stored name, in characters; longer declared names are cut to it, longer
// wiring words match no name.
constexpr int ZEB_MaxName = 255;

// Names of one kind, in declaration order, with the first index of each name.
class ZEB_NameIndex {
public:
    void Add(const char* name);
    // The first index declared with exactly this name, or -1.
    int Find(const char* name) const;
    int Count() const { return static_cast<int>(names.size()); }
    const char* Name(int index) const { return names[index].c_str(); }
    void Clear();

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::vector<std::string> names;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> first;
};

// Line numbers of a text, counted from 1; LF, CR LF and a lone CR each end a line.
class ZEB_LineNumbers {
public:
    void Index(const char* text, int size);
    // The line holding the character at offset.
    int LineAt(int offset) const;

private:
    std::vector<int> breaks; // offsets of the characters that end a line
};

enum class ZEB_DeclarationKind { Box, Function, Surface };

// What reading a declaration section met on its way, for messages that explain a
// section that did not end where its author meant.
struct ZEB_SectionProgress {
    int openOffset = -1;      // of the opening word; -1 when there is none
    int strayOffset = -1;     // the first opening word of another section read inside this one
    int closerTakenAt = -1;   // keyword of the first declaration whose text was the closing word
};

// One declaration as read: valid during the listener's call only.
struct ZEB_Declaration {
    const char* keyword;
    const char* name;  // cut to ZEB_MaxName characters
    char* text;        // the parameter text (a surface's set-up may change it)
    int offset;        // of the keyword in the script
    const ZEB_SectionProgress* section = nullptr; // of the section read so far
};

// A word of a wiring line, as a place in the script text.
struct ZEB_WordSpan {
    int offset = 0;
    int length = 0; // the whole word; only its first ZEB_MaxName characters are ever shown
};

// Where a wiring line's surface comes from.
constexpr int ZEB_ScreenSurface = -1; // "OUT": the screen
constexpr int ZEB_NoSurface = -2;     // a word that names no declared surface

// One wiring line, resolved: the box, the output, and every input and function the
// line writes (the box is given the first ZEB_FX_Generator::MaxWired of each).
struct ZEB_WiringLine {
    int offset = 0;           // of the line's first character in the script
    bool remark = false;      // the first word begins with ';': nothing else is read
    int box = -1;             // -1: no declared box has the first word's name
    int output = ZEB_NoSurface;
    std::vector<int> inputs;  // surface indices, ZEB_ScreenSurface for a third-word "OUT"
    std::vector<int> functions;
    ZEB_WordSpan boxWord, outputWord;
    ZEB_WordSpan firstDroppedInput, firstDroppedFunction; // the first beyond MaxWired, if any
    ZEB_WordSpan stopWord;    // the word that ended the lists; empty at the line's end
    bool stopWordIsSurface = false;
};

// Told of each declaration as it is read (before its object is created), and of
// each wiring line as it is resolved.
class ZEB_ScriptListener {
public:
    virtual ~ZEB_ScriptListener() = default;
    virtual void Declared(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration) = 0;
    virtual void Wired(const ZEB_WiringLine& line) = 0;
};

// Receives the declarations of a section as it is read.
class ZEB_DeclarationSink {
public:
    virtual void Declare(ZEB_DeclarationKind kind, const ZEB_Declaration& declaration) = 0;

protected:
    ~ZEB_DeclarationSink() = default;
};

// Moves the position just past the first word of the text equal to target; false
// when there is none.
bool SeekScriptWord(ZEB_ScriptText& script, const char* target);

// The opening and closing words of a declaration section ("[ZEB_Fonction]", "[/ZEB_Fonction]").
const char* SectionOpeningWord(ZEB_DeclarationKind kind);
const char* SectionClosingWord(ZEB_DeclarationKind kind);

enum class ZEB_SectionEnd { Closed, NoOpeningWord, NoClosingWord };

// Reads the section of one kind: finds its opening word from the start of the text,
// then hands sink every declaration up to its closing word. A declaration is a word
// beginning with "ZEB_", the next word (the name) and its parameter text; a box's text
// is only peeked, so its words are read again as section words, while a function's or
// a surface's is read as a line (a name that ends its line takes the next line, even
// the closing word). Every other word is passed over. progress, when given, is kept
// up to date as the section is read.
ZEB_SectionEnd ReadDeclarations(ZEB_ScriptText& script, ZEB_DeclarationKind kind, ZEB_DeclarationSink& sink,
                                ZEB_SectionProgress* progress = nullptr);

// Reads wiring lines from the script's position and resolves their names.
class ZEB_WiringReader {
public:
    ZEB_WiringReader(const ZEB_NameIndex& boxes, const ZEB_NameIndex& functions, const ZEB_NameIndex& surfaces)
        : boxes(boxes), functions(functions), surfaces(surfaces)
    {
    }

    // The next line into into; false at a line that is exactly "[/CABLAGE]" or at
    // the end of the text. A line is: box, output ("OUT" is the screen), an optional
    // "OUT" as input 0, input surfaces, functions; the first word that fits neither
    // list ends it.
    bool Next(ZEB_ScriptText& script, ZEB_WiringLine* into);

private:
    // Takes the next word of the line; false when it is longer than a name can be.
    bool TakeWord(ZEB_ScriptText& lineText, int lineOffset, ZEB_WordSpan* span);
    int FindIn(const ZEB_NameIndex& names) const { return wordFits ? names.Find(word) : -1; }

    const ZEB_NameIndex& boxes;
    const ZEB_NameIndex& functions;
    const ZEB_NameIndex& surfaces;
    char line[ZEB_ScriptText::MaxLine + 1] = {};
    char word[ZEB_MaxName + 1] = {};
    bool wordFits = true;
};

// The first ZEB_MaxName characters of a word, as the messages show it.
void CopyWord(const ZEB_ScriptText& script, const ZEB_WordSpan& span, char (&word)[ZEB_MaxName + 1]);
