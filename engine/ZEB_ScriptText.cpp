// Reading the script text: words, lines and the peeked rest of a line.
#include "engine/ZEB_ScriptText.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// One slot is kept for the NUL, so a 256-byte buffer yields at most 255 characters, while a buffer
// of MaxLine + 1 or more stops at MaxLine.
int LineLimit(int capacity)
{
    const int room = capacity - 1;
    return room < ZEB_ScriptText::MaxLine ? room : ZEB_ScriptText::MaxLine;
}

} // namespace

ZEB_ScriptText::ZEB_ScriptText(const char* text, int size) : text(text), size(size < 0 ? 0 : size) {}

int ZEB_ScriptText::ReadWord(char* word, int capacity)
{
    while (position < size && IsBlank(text[position])) ++position;
    const int start = position;
    int stored = 0;
    while (position < size && !IsBlank(text[position])) {
        // Only the storing stops at capacity - 1. The position moves on through the word, so with
        // capacity 4 the word ABCDE is stored as ABC and 5 is returned.
        if (stored < capacity - 1) word[stored++] = text[position];
        ++position;
    }
    word[stored] = '\0';
    return position - start;
}

int ZEB_ScriptText::ReadLine(char* line, int capacity)
{
    if (position < size && text[position] == '\n') ++position;
    while (position < size && IsBlank(text[position])) ++position;
    const int limit = LineLimit(capacity);
    int stored = 0;
    while (position < size && !IsLineBreak(text[position]) && stored < limit) line[stored++] = text[position++];
    line[stored] = '\0';
    return stored;
}

int ZEB_ScriptText::PeekRestOfLine(char* line, int capacity) const
{
    // A cursor of its own walks the line, so position stays put and a later ReadWord or ReadLine
    // takes the same characters again.
    int at = position;
    while (at < size && (text[at] == ' ' || text[at] == '\t')) ++at;
    const int limit = LineLimit(capacity);
    int stored = 0;
    while (at < size && !IsLineBreak(text[at]) && stored < limit) line[stored++] = text[at++];
    line[stored] = '\0';
    return stored;
}
