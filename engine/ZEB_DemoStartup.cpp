// Start-up steps shared by the player and the offline renderer.
#include "engine/ZEB_DemoStartup.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoEngine.h"
#include "base/ZEB_Soundtrack.h"
#include "surface/ZEB_Surface.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Prepares a demo from its configuration and releases it again. CreateScreenSurface and
// LoadDemoScript fill the two globals here, and ReleaseDemo deletes them and sets them back to
// null. The other functions deal with the start picture, its fade, the duration and the soundtrack
// settings, and word problems with the place of the setting at fault. A bad start picture is
// replaced by black and bad soundtrack settings are only reported, while a script that does not
// load ends the program.
ZEB_DemoEngine* DemoEngine = nullptr;
ZEB_Surface* ScreenSurface = nullptr;

// Works without a configuration too, falling back to a fixed file name with the section and key.
std::string SettingPlace(const char* section, const char* key)
{
    if (Configuration != nullptr) return Configuration->PlaceOf(section, key);
    return std::string("Engine.ini: ") + section + " " + key;
}

// An empty result means the picture is loaded and has exactly the screen's size; it is never
// scaled to fit.
std::string StartPictureProblem(const char* fileName, ZEB_Surface* picture)
{
    if (fileName[0] == '\0') return "no \"StartImage\" names the start picture";
    ZEB_ReasonCapture capture;
    if (picture->LoadJpeg(fileName) != 0) {
        // The loader's reason begins with the file's name, which the caller shows.
        const std::string& reason = LastReason();
        const std::string named = std::string(fileName) + ": ";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: "a.jpg: truncated" becomes "truncated". A reason without the prefix is
        // replaced by the general wording.
        return reason.rfind(named, 0) == 0 ? reason.substr(named.size()) : "not a readable JPEG file";
    }
    if (picture->width == ScreenWidth && picture->height == ScreenHeight) return "";
    char text[128];
    std::snprintf(text, sizeof text, "the picture is %d x %d, not %d x %d", picture->width, picture->height,
                  ScreenWidth, ScreenHeight);
    return text;
}

// The result is never null and belongs to the caller.
ZEB_Surface* LoadStartPicture(const char* fileName)
{
    ZEB_Surface* picture = new ZEB_Surface;
    const std::string problem = StartPictureProblem(fileName, picture);
    if (problem.empty()) return picture;
    std::fprintf(stderr, "zebplayer: %s = %s: %s; showing black\n", SettingPlace("[OPTIONS]", "StartImage").c_str(),
                 fileName, problem.c_str());
    // The rejected surface may hold a picture of the wrong size, so a new one of screen size takes
    // its place.
    delete picture;
    picture = new ZEB_Surface(ScreenWidth, ScreenHeight);
    picture->Clear();
    return picture;
}

// Falls by about 0.765 per tick from 255: 100 ticks give roughly 178.5, and from tick 334 on the
// level is negative. It is not clamped here; StartFadeFactor does that.
float StartFadeLevel(uint32_t ticks)
{
    const float scaled = static_cast<float>(ticks) * 255.0f;
    // The slope is -0.003 in single precision, the sum formed in double.
    return static_cast<float>(static_cast<double>(scaled) * static_cast<double>(-0.003f) + 255.0);
}

unsigned StartFadeFactor(float level)
{
    const int32_t factor = TruncToInt(level);
    // Without the clamp, a negative level would turn into a huge unsigned factor: -5 must become
    // 0.
    return factor < 0 ? 0u : static_cast<unsigned>(factor);
}

void CreateScreenSurface()
{
    ScreenSurface = new ZEB_Surface;
    char screenSize[] = "512 256";
    // Goes through the same text set-up as a surface declared in a script.
    ScreenSurface->InitFromText(screenSize);
    ScreenSurface->Clear();
}

// Needs Configuration to be set already, as it is used without a null test. Any failure ends the
// program.
void LoadDemoScript()
{
    // Stored in the global before loading, so that ReleaseDemo can free an engine whose load
    // stopped half-way.
    DemoEngine = new ZEB_DemoEngine;
    char scriptName[256] = "";
    // A script that cannot be read is reported at the setting that names it.
    ZEB_ErrorPlace place(SettingPlace("[ZEB_SCRIPT]", "FileName"));
    if (Configuration->GetString("[ZEB_SCRIPT]", "FileName", scriptName) != 0 || scriptName[0] == '\0') {
        ReportReason("no script is named");
        FatalError("Script non trouvé!!");
    }
    const int loaded = DemoEngine->LoadScript(scriptName);
    if (loaded == 1) FatalError("Script non trouvé!!");
    if (loaded > 1) FatalError("Script non valide!!");
}

// Returns 0 with seconds set, or 1 with a message in error and seconds untouched. A missing
// setting is no error and gives the default length.
int ReadDemoDuration(double* seconds, char* error, int errorSize)
{
    char text[256] = "";
    if (Configuration == nullptr || Configuration->GetString("[OPTIONS]", "Duration", text) != 0) {
        *seconds = DefaultDemoSeconds;
        return 0;
    }
    const size_t size = static_cast<size_t>(errorSize);
    if (std::strcmp(text, "music") == 0) {
        ZEB_Soundtrack* soundtrack = InstalledSoundtrack();
        const double length = soundtrack != nullptr ? soundtrack->LengthSeconds() : -1.0;
        // Written as a negation so that a NaN length is refused along with zero and negative ones.
        // Music longer than the limit is cut to it below, whereas a number over the limit is an
        // error.
        if (!(length > 0.0)) {
            std::snprintf(error, size,
                          "%s = music, but there is no soundtrack to measure (\"[ZEB_ZIK]\" Type 1 and a readable "
                          "MP3 file)",
                          SettingPlace("[OPTIONS]", "Duration").c_str());
            return 1;
        }
        *seconds = length < LongestDemoSeconds ? length : LongestDemoSeconds;
        return 0;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The whole text must be a number: "90" passes, "90s" stops at the s, and an empty text
    // converts nothing. The negated comparisons also refuse "nan".
    if (end == text || *end != '\0' || !(value > 0.0) || !(value <= LongestDemoSeconds)) {
        std::snprintf(error, size,
                      "%s = %s: give seconds (a number above 0, at most %.0f) or \"music\"",
                      SettingPlace("[OPTIONS]", "Duration").c_str(), text, LongestDemoSeconds);
        return 1;
    }
    *seconds = value;
    return 0;
}

void ReleaseDemo()
{
    // The engine's destructor also stops a soundtrack it is responsible for. As both pointers are
    // nulled, a second call does nothing.
    delete DemoEngine;
    DemoEngine = nullptr;
    delete ScreenSurface;
    ScreenSurface = nullptr;
}

std::vector<std::string> SoundtrackSettingProblems(QN_INI* configuration)
{
    std::vector<std::string> problems;
    if (configuration == nullptr) return problems;
    char text[256] = "";
    // Every call overwrites the shared text buffer, so a message quoting a value must be built
    // before the next key is read.
    const auto value = [&](const char* key) {
        text[0] = '\0';
        return configuration->GetString("[ZEB_ZIK]", key, text) == 0;
    };
    const auto place = [&](const char* key) { return configuration->PlaceOf("[ZEB_ZIK]", key); };
    if (value("BPM")) {
        char* end = nullptr;
        const double bpm = std::strtod(text, &end);
        // Only the start must be numeric, so "120 bpm" is accepted as 120; "inf" and "nan" do
        // convert and are caught by the next test.
        if (end == text)
            problems.push_back(place("BPM") + " = \"" + text + "\" is not a number");
        else if (!std::isfinite(bpm) || bpm <= 0.0)
            problems.push_back(place("BPM") + " = " + text +
                               ": the tempo must be a positive finite number of beats per minute; "
                               "the tracker functions cannot follow it");
    }
    // Stays 0 when Type is absent or unusable, which also skips the file name check below.
    int type = 0;
    if (value("Type")) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise be mistaken for a new one.
        errno = 0;
        const long number = std::strtol(text, &end, 10);
        if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX)
            problems.push_back(place("Type") + " = \"" + text + "\" is not a whole number; no soundtrack plays");
        else
            type = static_cast<int>(number);
    }
    if (type == 1 && (!value("FileName") || text[0] == '\0'))
        problems.push_back(place("Type") + " = 1 but no FileName names the MP3 file");
    return problems;
}

void ReportSoundtrackSettingProblems(const char* program)
{
    // A null Configuration yields an empty list, so nothing is printed.
    for (const std::string& problem : SoundtrackSettingProblems(Configuration))
        std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
}

ZEB_SoundtrackChoice SoundtrackChoiceOf(QN_INI* configuration)
{
    ZEB_SoundtrackChoice choice;
    if (configuration == nullptr) return choice;
    // Anything but a Type of exactly 1 leaves mp3 false, whatever the file name says.
    int type = 0;
    char fileName[256] = "";
    configuration->GetInt("[ZEB_ZIK]", "Type", &type);
    configuration->GetString("[ZEB_ZIK]", "FileName", fileName);
    configuration->GetDouble("[ZEB_ZIK]", "BPM", &choice.tempo);
    choice.mp3 = type == 1;
    choice.fileName = fileName;
    choice.place = configuration->PlaceOf("[ZEB_ZIK]", "FileName");
    return choice;
}
