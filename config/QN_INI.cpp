// The INI reader: line format, section list and typed getters.
// Lines are read 511 characters at a time; a longer line is read as several lines.
#include "config/QN_INI.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int lineSize = 512; // 511 characters and the NUL
constexpr size_t fieldLength = 255;

// Copies at most 255 characters of [begin, begin + length) into a 256-character field.
void CopyField(char* field, const char* begin, size_t length)
{
    if (length > fieldLength) length = fieldLength;
    std::memcpy(field, begin, length);
    field[length] = '\0';
}

// Blank: only spaces, tabs and line feeds (a carriage return is not blank).
bool IsBlankLine(const char* line)
{
    return line[std::strspn(line, " \t\n")] == '\0';
}

// The line after text read by fgets: a piece of a longer line stays on its line.
void CountLine(const char* text, int* line)
{
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') ++*line;
}

// Words are separated by white space as scanf's "%s" sees it, carriage return included.
bool IsWordSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Copies the next word from cursor into field (cut at 255 characters) and moves
// cursor past it. Returns false, leaving field alone, when no word is left.
bool NextWord(const char*& cursor, char* field)
{
    while (*cursor != '\0' && IsWordSeparator(*cursor)) ++cursor;
    if (*cursor == '\0') return false;
    const char* begin = cursor;
    while (*cursor != '\0' && !IsWordSeparator(*cursor)) ++cursor;
    CopyField(field, begin, static_cast<size_t>(cursor - begin));
    return true;
}

// A line as a message quotes it: without its line feed, control characters as
// escapes, long ones cut.
std::string Shown(const char* line)
{
    constexpr size_t longest = 60;
    std::string shown;
    for (const char* c = line; *c != '\0' && *c != '\n'; ++c) {
        if (shown.size() >= longest) return shown + "...";
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u >= 0x20 && u != 0x7F) {
            shown += *c;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, u == '\r' ? "\\r" : u == '\t' ? "\\t" : "\\x%02X", u);
        shown += escape;
    }
    return shown;
}

} // namespace

QN_INIElement::QN_INIElement(const char* key, const char* value)
{
    CopyField(this->key, key, std::strlen(key));
    CopyField(this->value, value, std::strlen(value));
}

QN_INISection::QN_INISection(const char* name)
{
    CopyField(this->name, name, std::strlen(name));
}

QN_INISection::~QN_INISection()
{
    while (elements) {
        QN_INIElement* following = elements->next;
        delete elements;
        elements = following;
    }
}

void QN_INISection::ReadBody(FILE* file, int* lineNumber)
{
    char line[lineSize];
    for (;;) {
        // Noted before any blank lines, so a header after them is read again from there.
        const long lineStart = std::ftell(file);
        const int lineStartNumber = *lineNumber;
        int keyLine;
        do {
            if (!std::fgets(line, lineSize, file)) return;
            keyLine = *lineNumber;
            CountLine(line, lineNumber);
        } while (line[0] == '\0' || IsBlankLine(line));

        for (char* c = line; *c; ++c) {
            if (*c == '=') *c = ' ';
        }

        char key[256];
        char value[256] = "";
        const char* cursor = line;
        if (!NextWord(cursor, key)) continue;
        const char* quote = line[0] != '"' ? std::strchr(line + 1, '"') : nullptr;
        if (quote) {
            // The value runs to the next quote, or to the end of the line, line feed included.
            const char* begin = quote + 1;
            const char* end = std::strchr(begin, '"');
            CopyField(value, begin, end ? static_cast<size_t>(end - begin) : std::strlen(begin));
        } else {
            NextWord(cursor, value); // a key alone keeps the empty value
        }

        if (key[0] == '[') {
            std::fseek(file, lineStart, SEEK_SET);
            *lineNumber = lineStartNumber;
            return;
        }
        AddElement(key, value, keyLine);
    }
}

void QN_INISection::AddElement(const char* key, const char* value, int line)
{
    QN_INIElement* element = new QN_INIElement(key, value);
    element->line = line;
    element->next = elements;
    elements = element;
}

const QN_INIElement* QN_INISection::FindElement(const char* key) const
{
    for (const QN_INIElement* element = elements; element; element = element->next) {
        if (std::strcmp(element->key, key) == 0) return element;
    }
    return nullptr;
}

const char* QN_INISection::FindValue(const char* key) const
{
    const QN_INIElement* element = FindElement(key);
    return element ? element->value : nullptr;
}

namespace {
void DeleteSections(QN_INISection*& sections)
{
    while (sections) {
        QN_INISection* following = sections->next;
        delete sections;
        sections = following;
    }
}
} // namespace

QN_INI::QN_INI(const char* fileName)
{
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(fileName, &failure);
    if (!file) {
        if (failure.kind == ZEB_Unopened::NotRegular)
            ReportReason("%s: cannot read: %s", fileName, failure.why.c_str());
        LoadFailedWith(1, std::string("Fichier ") + fileName + " introuvable!!\n");
        return;
    }
    CopyField(this->fileName, fileName, std::strlen(fileName));

    char line[lineSize];
    int lineNumber = 1;
    while (std::fgets(line, lineSize, file)) {
        const int headerLine = lineNumber;
        CountLine(line, &lineNumber);
        if (line[0] == '\0' || IsBlankLine(line)) continue;
        // The name runs from the first '[' through the first ']' after it;
        // text around it is ignored.
        const char* open = std::strchr(line, '[');
        const char* close = open ? std::strchr(open, ']') : nullptr;
        if (!close) {
            std::fclose(file);
            // The author's line and why, on standard error; the player's message as always.
            ReportReason("%s:%d: \"%s\": %s", fileName, headerLine, Shown(line).c_str(),
                         open ? "a section header without its closing ']'"
                              : "a line before the first [SECTION] header (Engine.ini has no comment lines: "
                                "each line is a [SECTION] header or a KEY = VALUE line under one)");
            // The destructor does not run when the end is unwound (the fuzzing harness).
            DeleteSections(sections);
            LoadFailedWith(1, std::string("Fichier ") + fileName + " non valide!! vérifier les noms de section\n");
            return;
        }
        char name[256];
        CopyField(name, open, static_cast<size_t>(close - open) + 1);
        AddSection(name, file, &lineNumber);
        sections->line = headerLine;
    }
    std::fclose(file);
}

QN_INI::~QN_INI()
{
    DeleteSections(sections);
}

void QN_INI::AddSection(const char* name, FILE* file, int* line)
{
    QN_INISection* section = new QN_INISection(name);
    section->next = sections;
    sections = section;
    section->ReadBody(file, line);
}

const QN_INISection* QN_INI::FindSection(const char* section) const
{
    for (const QN_INISection* s = sections; s; s = s->next) {
        if (std::strcmp(s->name, section) == 0) return s;
    }
    return nullptr;
}

int QN_INI::LineOf(const char* section, const char* key) const
{
    const QN_INISection* found = FindSection(section);
    if (!found) return 0;
    const QN_INIElement* element = key ? found->FindElement(key) : nullptr;
    return element ? element->line : found->line;
}

std::string QN_INI::PlaceOf(const char* section, const char* key) const
{
    const int line = LineOf(section, key);
    return std::string(fileName) + (line > 0 ? ":" + std::to_string(line) : "") + ": " + section + " " + key;
}

const char* QN_INI::FindValue(const char* section, const char* key)
{
    const QN_INISection* found = FindSection(section);
    return found ? found->FindValue(key) : nullptr;
}

int QN_INI::GetInt(const char* section, const char* key, int* out)
{
    const char* value = FindValue(section, key);
    if (!value) return 1;
    std::sscanf(value, "%d", out);
    return 0;
}

int QN_INI::GetDouble(const char* section, const char* key, double* out)
{
    const char* value = FindValue(section, key);
    if (!value) return 1;
    std::sscanf(value, "%lf", out);
    return 0;
}

int QN_INI::GetFloat(const char* section, const char* key, float* out)
{
    const char* value = FindValue(section, key);
    if (!value) return 1;
    std::sscanf(value, "%f", out);
    return 0;
}

int QN_INI::GetString(const char* section, const char* key, char* out)
{
    const char* value = FindValue(section, key);
    if (!value) return 1;
    std::strcpy(out, value); // at most 255 characters and the NUL
    return 0;
}
