// ZEB_ScriptText: the script file held in memory with a reading position, and the
// three ways the loader and the wiring interpreter read it (a word, a line, the
// rest of a line without moving). The text is borrowed, never copied or freed.
#pragma once

class ZEB_ScriptText {
public:
    // Longest parameter text or wiring line, in characters (without the NUL).
    static constexpr int MaxLine = 2560;

    // text holds size bytes (NUL bytes inside it are ordinary characters); it must
    // outlive this object. Reading starts at position 0.
    ZEB_ScriptText(const char* text, int size);

    // Skips blanks (space, tab, CR, LF), then takes the characters up to the next
    // blank or the end of the text. The position ends on the blank that ended the
    // word. At most capacity - 1 characters are stored (capacity >= 1), always
    // NUL-terminated; a longer word is cut, but the position still passes all of it.
    // Returns the word's full length in the text: 0 only at the end of the text,
    // more than capacity - 1 when the stored word was cut.
    int ReadWord(char* word, int capacity);

    // Steps over one LF at the position, skips blanks (so empty lines are passed
    // over), then takes the characters up to the next CR or LF or the end of the
    // text, at most MaxLine and at most capacity - 1. The position ends on the line
    // break, or just after the last character taken when the limit cut the line (the
    // rest of it is then the next line). Returns the number of characters stored.
    int ReadLine(char* line, int capacity);

    // Skips spaces and tabs (not line breaks), then takes the characters up to the
    // next CR or LF or the end of the text, at most MaxLine and at most
    // capacity - 1. The position does not move. Returns the number stored.
    int PeekRestOfLine(char* line, int capacity) const;

    const char* text;
    int position = 0;
    int size;
};
