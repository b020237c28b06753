// Start-up steps shared by the player and the offline renderer.
#include "engine/ZEB_DemoStartup.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoEngine.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>

ZEB_DemoEngine* DemoEngine = nullptr;
ZEB_Surface* ScreenSurface = nullptr;

ZEB_Surface* LoadStartPicture(const char* fileName)
{
    ZEB_Surface* picture = new ZEB_Surface;
    if (fileName[0] == '\0') {
        std::fprintf(stderr, "zebplayer: no \"StartImage\" in \"[OPTIONS]\" of Engine.ini; showing black\n");
    } else if (picture->LoadJpeg(fileName) != 0) {
        std::fprintf(stderr, "zebplayer: start picture %s cannot be read; showing black\n", fileName);
    } else if (picture->width != ScreenWidth || picture->height != ScreenHeight) {
        std::fprintf(stderr, "zebplayer: start picture %s is %d x %d, not %d x %d; showing black\n", fileName,
                     picture->width, picture->height, ScreenWidth, ScreenHeight);
    } else {
        return picture;
    }
    delete picture;
    picture = new ZEB_Surface(ScreenWidth, ScreenHeight);
    picture->Clear();
    return picture;
}

float StartFadeLevel(uint32_t ticks)
{
    const float scaled = static_cast<float>(ticks) * 255.0f;
    // The slope is -0.003 in single precision, the sum formed in double.
    return static_cast<float>(static_cast<double>(scaled) * static_cast<double>(-0.003f) + 255.0);
}

unsigned StartFadeFactor(float level)
{
    const int32_t factor = TruncToInt(level);
    return factor < 0 ? 0u : static_cast<unsigned>(factor);
}

void CreateScreenSurface()
{
    ScreenSurface = new ZEB_Surface;
    char screenSize[] = "512 256";
    ScreenSurface->InitFromText(screenSize);
    ScreenSurface->Clear();
}

void LoadDemoScript()
{
    DemoEngine = new ZEB_DemoEngine;
    char scriptName[256] = "";
    Configuration->GetString("[ZEB_SCRIPT]", "FileName", scriptName);
    const int loaded = DemoEngine->LoadScript(scriptName);
    if (loaded == 1) FatalError("Script non trouvé!!");
    if (loaded > 1) FatalError("Script non valide!!");
}

void ReleaseDemo()
{
    delete DemoEngine;
    DemoEngine = nullptr;
    delete ScreenSurface;
    ScreenSurface = nullptr;
}
