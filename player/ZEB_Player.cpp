// The player's run and its exit handler.
#include "player/ZEB_Player.h"

#include "base/ZEB_Chrono.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Screen.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_DemoStartup.h"
#include "music/ZEB_Music.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>
#include <cstdlib>

DisplayContext* Display = nullptr;
DisplayPicture FramePicture;

namespace {
// Presents the screen surface.
void PresentScreen()
{
    FramePicture.pixels = ScreenSurface->pixels;
    DisplayPresent(Display, &FramePicture);
}

// Shows the start picture fading to black, then about 2.5 s of black. A stop
// event ends the fade early only.
void FadeStartPicture(const ZEB_Surface* startPicture)
{
    const int32_t startTick = TickCount();
    float level;
    do {
        const uint32_t ticks = static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(startTick);
        level = StartFadeLevel(ticks);
        ScreenSurface->CopyFrom(startPicture);
        ScreenSurface->ScaleBrightness(StartFadeFactor(level));
        PresentScreen();
    } while (level > StartFadeEndLevel && DisplayPollEvent(Display) != 0);
}
} // namespace

void ReleaseAtExit()
{
    ReleaseDemo();
    DisplayClose(Display);
    Display = nullptr;
}

int PlayerMain()
{
    FramePicture.pixels = nullptr;
    static const bool registered = std::atexit(ReleaseAtExit) == 0;
    (void)registered;

    Configuration = new QN_INI("Engine.ini");
    SetSoundtrack(Mp3Soundtrack());

    Display = DisplayOpen(ScreenWidth, ScreenHeight);
    if (Display == nullptr) return -1;
    // Boxes that move by a step per frame read this while the script loads.
    SetFramePeriodSeconds(static_cast<double>(Display->pacer.Period()) * 1e-9);
    FramePicture.width = ScreenWidth;
    FramePicture.height = ScreenHeight;
    FramePicture.bytesPerRow = ScreenWidth * 4;
    FramePicture.pixelFormat = 2;
    FramePicture.verticalScale = 0xC000;

    CreateScreenSurface();

    char startImage[256] = "";
    Configuration->GetString("[OPTIONS]", "StartImage", startImage);
    ZEB_Surface* startPicture = LoadStartPicture(startImage);
    ScreenSurface->CopyFrom(startPicture);
    PresentScreen();

    // Boxes, functions and surfaces make their tables and load their files now,
    // behind the start picture.
    LoadDemoScript();

    FadeStartPicture(startPicture);
    delete startPicture;

    DemoEngine->Start();
    ZEB_Chrono demoChrono;
    demoChrono.Reset();

    // No pacing of its own: the display's presentation sets the frame rate, and
    // demo time comes from the stopwatches.
    for (;;) {
        if (DisplayPollEvent(Display) == 0) break;
        if (demoChrono.Elapsed() > RunLimitSeconds) break;
        DemoEngine->RenderFrame(ScreenSurface);
        PresentScreen();
    }
    return 0;
}
