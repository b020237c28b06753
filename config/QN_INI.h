// QN_INI: reads a small configuration file of "[SECTION]" headers and key/value
// lines into memory and answers typed lookups. Used for Engine.ini.
// Names, keys and values are fixed 256-character fields (at most 255 characters
// kept, longer text is cut); lookups are exact and case-sensitive.
#pragma once

#include <cstdio>
#include <string>

// One key and its value text, unconverted.
class QN_INIElement {
public:
    QN_INIElement(const char* key, const char* value);
    virtual ~QN_INIElement() = default;
    QN_INIElement(const QN_INIElement&) = delete;
    QN_INIElement& operator=(const QN_INIElement&) = delete;

    char key[256];
    char value[256];
    int line = 0; // of the file, from 1
    QN_INIElement* next = nullptr;
};

// One section; its name keeps the brackets ("[OPTIONS]"). Owns its elements,
// newest first, so a key given twice answers with its last value.
class QN_INISection {
public:
    explicit QN_INISection(const char* name);
    virtual ~QN_INISection();
    QN_INISection(const QN_INISection&) = delete;
    QN_INISection& operator=(const QN_INISection&) = delete;

    // Reads key lines up to the next header, which it leaves unread, or the end of
    // the file. line: the file's line the next read starts on, kept up to date.
    void ReadBody(FILE* file, int* line);
    void AddElement(const char* key, const char* value, int line = 0);
    // The newest element with that key, or null.
    const QN_INIElement* FindElement(const char* key) const;
    // The value text of the newest element with that key, or null.
    const char* FindValue(const char* key) const;

    char name[256];
    int line = 0; // of its header, from 1
    QN_INISection* next = nullptr;
    QN_INIElement* elements = nullptr;
};

class QN_INI {
public:
    // Reads the whole file. Does not return on failure: prints
    // "Fichier %s introuvable!!" or "Fichier %s non valide!! ..." on standard
    // output and ends the process with status 1 (the exit handlers run).
    explicit QN_INI(const char* fileName);
    virtual ~QN_INI();
    QN_INI(const QN_INI&) = delete;
    QN_INI& operator=(const QN_INI&) = delete;

    // section with its brackets. 0: found, and the value converted ("%d",
    // "%lf", "%f") or copied into out (a value that does not convert leaves out
    // alone); 1: section or key missing, out left alone so it holds the default.
    // Only the newest section of a name is searched.
    int GetInt(const char* section, const char* key, int* out);
    int GetDouble(const char* section, const char* key, double* out);
    int GetFloat(const char* section, const char* key, float* out);
    int GetString(const char* section, const char* key, char* out); // out: 256 characters

    // line: the file's line the next read starts on, kept up to date.
    void AddSection(const char* name, FILE* file, int* line);

    // The file's line (from 1) holding the key the getters read, or of the section's
    // header when the key is missing; 0 when the section is missing.
    int LineOf(const char* section, const char* key = nullptr) const;
    // "fileName:LINE: section key", for messages about a setting (the line as LineOf
    // gives it, left out when it is 0).
    std::string PlaceOf(const char* section, const char* key) const;

    char fileName[256];
    QN_INISection* sections = nullptr; // newest first

private:
    const QN_INISection* FindSection(const char* section) const;
    const char* FindValue(const char* section, const char* key);
};

