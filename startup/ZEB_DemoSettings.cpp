// The settings record and the demo's length.
#include "startup/ZEB_DemoSettings.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Numbers.h"
#include "config/QN_INI.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// The line and place are looked up even when the key is missing, so that a message about it can
// still point at its section. The text starts empty, and GetString returns 0 when it finds the
// key.
ZEB_Setting Read(QN_INI& file, const char* section, const char* key)
{
    ZEB_Setting setting;
    setting.name = std::string(section) + " " + key;
    char text[256] = "";
    setting.given = file.GetString(section, key, text) == 0;
    setting.value = text;
    setting.line = file.LineOf(section, key);
    setting.place = file.PlaceOf(section, key);
    return setting;
}

// The sections and keys of file that none of the settings read.
void AddUnread(const QN_INI& file, ZEB_DemoSettings* settings)
{
    const std::vector<const ZEB_Setting*> known = KnownSettings(*settings);
    const auto sectionOf = [](const ZEB_Setting& setting) { return setting.name.substr(0, setting.name.find(' ')); };
    for (const QN_INISection* section = file.sections; section != nullptr; section = section->next) {
        const std::string name = section->name;
        const bool read = std::any_of(known.begin(), known.end(),
                                      [&](const ZEB_Setting* s) { return sectionOf(*s) == name; });
        const std::string place = file.fileName + std::string(":") + std::to_string(section->line) + ": " + name;
        if (!read) {
            settings->unread.push_back({name, true, "", section->line, place});
            // An unread section is listed once, by its name; its keys are not listed one by one.
            continue;
        }
        for (const QN_INIElement* element = section->elements; element != nullptr; element = element->next) {
            const std::string setting = name + " " + element->key;
            // The whole name is compared exactly, case included, so a known key name standing
            // under another known section counts as unread.
            if (std::none_of(known.begin(), known.end(), [&](const ZEB_Setting* s) { return s->name == setting; }))
                settings->unread.push_back(
                    {setting, true, element->value, element->line,
                     file.fileName + std::string(":") + std::to_string(element->line) + ": " + setting});
        }
    }
}

} // namespace

// The pointers lead into the caller's record and are good only while that record lives and stays
// where it is.
std::vector<const ZEB_Setting*> KnownSettings(const ZEB_DemoSettings& settings)
{
    return {&settings.startImage,     &settings.duration,       &settings.script,
            &settings.soundtrackType, &settings.soundtrackFile, &settings.tempo};
}

bool SoundtrackTypeOf(const ZEB_DemoSettings& settings, int* type)
{
    *type = 0;
    // A missing Type is no fault: it reads as 0, which chooses no MP3.
    if (!settings.soundtrackType.given) return true;
    long long value = 0;
    const char* end = ScanWholeNumber(settings.soundtrackType.value.c_str(), &value);
    // The range is checked before narrowing: 4294967297 cut down to a 32-bit int would become 1
    // and choose the MP3.
    if (end == nullptr || value < INT_MIN || value > INT_MAX) return false;
    *type = static_cast<int>(value);
    return true;
}

ZEB_DemoSettings ReadDemoSettings(const char* fileName)
{
    QN_INI file(fileName);
    // Within a ZEB_LoadAttempt a failed read comes back here instead of ending the program. The
    // half-read file is then left alone, and the caller must ask the attempt whether it failed
    // before using the record.
    if (LoadFailing()) {
        ZEB_DemoSettings none;
        none.fileName = fileName;
        return none;
    }
    ZEB_DemoSettings settings;
    settings.fileName = fileName;
    settings.startImage = Read(file, "[OPTIONS]", "StartImage");
    settings.duration = Read(file, "[OPTIONS]", "Duration");
    settings.script = Read(file, "[ZEB_SCRIPT]", "FileName");
    settings.soundtrackType = Read(file, "[ZEB_ZIK]", "Type");
    settings.soundtrackFile = Read(file, "[ZEB_ZIK]", "FileName");
    settings.tempo = Read(file, "[ZEB_ZIK]", "BPM");

    // Has to follow the reads above: AddUnread compares the file with the names that Read stored
    // in the record.
    AddUnread(file, &settings);

    int type = 0;
    settings.soundtrack.mp3 = SoundtrackTypeOf(settings, &type) && type == 1;
    settings.soundtrack.fileName = settings.soundtrackFile.value;
    settings.soundtrack.place = settings.soundtrackFile.place;
    if (settings.tempo.given) {
        // As a "%lf" scan reads it: a number at the start, anything after it.
        const char* text = settings.tempo.value.c_str();
        char* end = nullptr;
        const double tempo = std::strtod(text, &end);
        // Without a number at the start the record's default tempo stays. A zero or negative
        // number is taken over as it is; SoundtrackSettingProblems is what warns about it.
        if (end != text) settings.soundtrack.tempo = tempo;
    }
    return settings;
}

ZEB_CheckProblem SettingProblem(const ZEB_DemoSettings& settings, const ZEB_Setting& setting, ZEB_Severity severity,
                                const std::string& what)
{
    // The name and what are joined with nothing between them, so what brings its own blank or
    // colon, as in " = music, but".
    return {severity, settings.fileName, setting.line, setting.name + what};
}

int DemoLengthSeconds(const ZEB_DemoSettings& settings, ZEB_Soundtrack* soundtrack, double* seconds,
                      ZEB_CheckProblem* problem)
{
    const ZEB_Setting& duration = settings.duration;
    if (!duration.given) {
        *seconds = DefaultDemoSeconds;
        return 0;
    }
    if (duration.value == "music") {
        const double length = soundtrack != nullptr ? soundtrack->LengthSeconds() : -1.0;
        // Written as a negation so that a length that is not a number is refused along with zero,
        // negative lengths and the -1 that stands for no soundtrack.
        if (!(length > 0.0)) {
            *problem = SettingProblem(settings, duration, ZEB_Severity::Error,
                                      " = music, but there is no soundtrack to measure (\"[ZEB_ZIK]\" Type 1 and a "
                                      "readable MP3 file)");
            return 1;
        }
        *seconds = length < LongestDemoSeconds ? length : LongestDemoSeconds;
        return 0;
    }
    const char* text = duration.value.c_str();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Unlike BPM, the whole text has to be the number: "90s" stops at the "s" and is refused. The
    // negated comparisons also turn away "nan", and the upper limit turns away "inf".
    if (end == text || *end != '\0' || !(value > 0.0) || !(value <= LongestDemoSeconds)) {
        char why[128];
        std::snprintf(why, sizeof why, ": give seconds (a number above 0, at most %.0f) or \"music\"",
                      LongestDemoSeconds);
        *problem = SettingProblem(settings, duration, ZEB_Severity::Error, " = " + duration.value + why);
        return 1;
    }
    *seconds = value;
    return 0;
}
