// The start picture and its fade.
#include "startup/ZEB_StartPicture.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"
#include "startup/ZEB_DemoSettings.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>

std::string StartPictureProblem(const char* fileName, ZEB_Surface* picture)
{
    if (fileName[0] == '\0') return "no \"StartImage\" names the start picture";
    ZEB_ReasonCapture capture;
    // LoadJpeg empties the surface when it fails, so picture then has no pixels and zero sizes.
    if (picture->LoadJpeg(fileName) != 0) {
        // The loader's reason begins with the file's name, which the caller shows.
        const std::string& reason = LastReason();
        const std::string named = std::string(fileName) + ": ";
        // "a.png: not a JPEG file (PNG signature)" loses its "a.png: "; a reason without that
        // prefix gives way to the general text.
        return reason.rfind(named, 0) == 0 ? reason.substr(named.size()) : "not a readable JPEG file";
    }
    if (picture->width == ScreenWidth && picture->height == ScreenHeight) return "";
    char text[128];
    std::snprintf(text, sizeof text, "the picture is %d x %d, not %d x %d", picture->width, picture->height,
                  ScreenWidth, ScreenHeight);
    return text;
}

// Never returns null; the surface comes from new and is the caller's to delete.
ZEB_Surface* LoadStartPicture(const ZEB_Setting& startImage, const char* program)
{
    ZEB_Surface* picture = new ZEB_Surface;
    const char* fileName = startImage.value.c_str();
    const std::string problem = StartPictureProblem(fileName, picture);
    if (problem.empty()) return picture;
    std::fprintf(stderr, "%s: %s = %s: %s; showing black\n", program, startImage.place.c_str(), fileName,
                 problem.c_str());
    // A rejected picture may be empty or of another size, so a fresh surface replaces it.
    delete picture;
    picture = new ZEB_Surface(ScreenWidth, ScreenHeight);
    picture->Clear();
    return picture;
}

float StartFadeLevel(uint32_t ticks)
{
    // At 100 ticks the level is 25500 x -0.003 + 255 = 178.5; it turns negative at tick 334 and
    // passes -96 at tick 459.
    const float scaled = static_cast<float>(ticks) * 255.0f;
    // The slope is -0.003 in single precision, the sum formed in double.
    return static_cast<float>(static_cast<double>(scaled) * static_cast<double>(-0.003f) + 255.0);
}

unsigned StartFadeFactor(float level)
{
    const int32_t factor = TruncToInt(level);
    // Clamped before the cast, since -96 as unsigned would be 4294967200.
    return factor < 0 ? 0u : static_cast<unsigned>(factor);
}
