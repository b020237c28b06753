// The page's player: the demo's steps for player.js to call, which owns the frame
// loop (the browser's animation frames), the clock (the audio clock's ticks) and
// the canvas. The steps follow the native player: start picture, script loading
// behind it, the fade, the engine start, then a frame per call.
#include "ZEB_WebDemo.h"

#include "base/ZEB_Screen.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_StartPicture.h"
#include "surface/ZEB_Surface.h"

#include <cstdint>
#include <emscripten/emscripten.h>

namespace {

ZEB_Surface* StartPicture = nullptr;
// The screen as the canvas takes it: red, green, blue, alpha bytes.
uint8_t CanvasPixels[ScreenWidth * ScreenHeight * 4];

} // namespace

extern "C" {

// In the current folder (the packed demo): Engine.ini, the screen with the start
// picture on it. framePeriodSeconds: the display's refresh period. 0; 1 when the
// demo cannot be opened (its reason is on standard error).
EMSCRIPTEN_KEEPALIVE int ZebWebLoad(double framePeriodSeconds)
{
    if (WebOpenDemo(framePeriodSeconds) != 0) return 1;
    StartPicture = WebLoadStartPicture();
    ScreenSurface->CopyFrom(StartPicture);
    return 0;
}

// The script, behind the start picture; then the fade may begin.
EMSCRIPTEN_KEEPALIVE void ZebWebLoadScript()
{
    WebLoadScript();
}

// The fade's picture at ticks since it began. Returns 1 while the fade goes on, 0
// for its last picture; the start picture is released then.
EMSCRIPTEN_KEEPALIVE int ZebWebFade(uint32_t ticks)
{
    const float level = StartFadeLevel(ticks);
    ScreenSurface->CopyFrom(StartPicture);
    ScreenSurface->ScaleBrightness(StartFadeFactor(level));
    if (level > StartFadeEndLevel) return 1;
    delete StartPicture;
    StartPicture = nullptr;
    return 0;
}

// The fade cut short (a click or Escape, as in the player): the start picture is
// released, the screen left as the last fade picture showed it.
EMSCRIPTEN_KEEPALIVE void ZebWebEndFade()
{
    delete StartPicture;
    StartPicture = nullptr;
}

// Starts the engine: the soundtrack's beat clock counts from the clock's tick now.
EMSCRIPTEN_KEEPALIVE void ZebWebStart()
{
    WebStartDemo();
}

// Renders a frame at the clock's tick; 0 once the demo has ended.
EMSCRIPTEN_KEEPALIVE int ZebWebFrame()
{
    return WebRenderFrame() ? 1 : 0;
}

// The demo's ticks a second, which the page counts its clock in.
EMSCRIPTEN_KEEPALIVE int ZebWebTicksPerSecond()
{
    return TicksPerSecond;
}

EMSCRIPTEN_KEEPALIVE void ZebWebSetTicks(int32_t ticks)
{
    WebClock.Set(ticks);
}

// The screen's pixels for the canvas, ScreenWidth x ScreenHeight x 4 bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* ZebWebPixels()
{
    const uint32_t* pixels = ScreenSurface->pixels;
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) {
        CanvasPixels[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        CanvasPixels[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        CanvasPixels[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        CanvasPixels[i * 4 + 3] = 255;
    }
    return CanvasPixels;
}

// The MP3 file the page plays, or "" for a silent demo; before ZebWebLoad.
EMSCRIPTEN_KEEPALIVE const char* ZebWebSoundtrack()
{
    return WebSoundtrackFile();
}

// Its length in seconds as the browser decodes it, before ZebWebLoad: the demo's
// length when Engine.ini says "Duration = music".
EMSCRIPTEN_KEEPALIVE void ZebWebSoundtrackSeconds(double seconds)
{
    WebSetSoundtrackSeconds(seconds);
}

} // extern "C"
