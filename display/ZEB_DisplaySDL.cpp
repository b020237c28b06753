// All of the display's SDL2 code: the full-screen window on the desktop mode, the
// resizable desktop window, the scaled copy through a streaming texture, the
// translation of SDL events into the display's events, and the end of the run
// when the X server goes away.
#include "display/ZEB_DisplaySDL.h"

#include <SDL.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {
constexpr const char* WindowTitle = " Zebrane - Orvalis";
constexpr int WindowLeft = 114;
constexpr int WindowTop = 60;
constexpr int MinimumOuterWidth = 100;
constexpr int MinimumOuterHeight = 84;

void Complain(const char* what)
{
    std::fprintf(stderr, "display: %s: %s\n", what, SDL_GetError());
}

// Set when the connection to the X server is gone (the server ended, the session
// closed). Xlib then ends the process, and the exit handler must not close the
// windows: SDL would wait for ever for the server to confirm.
std::atomic<bool> ConnectionLost{false};

// Xlib's handler for a lost connection; when it returns, Xlib ends the process
// with status 1.
int OnConnectionLost(void*)
{
    ConnectionLost = true;
    std::fprintf(stderr, "display: the connection to the X server is lost\n");
    return 0;
}

// Installs OnConnectionLost through the Xlib that SDL has loaded, if it has.
// A request written after the server ended would otherwise raise SIGPIPE, which
// ends the process before Xlib sees the broken connection and calls the handler:
// with the signal ignored the write fails, and the handler says why we end.
void WatchX11Connection()
{
    std::signal(SIGPIPE, SIG_IGN);
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using IOErrorHandler = int (*)(void*);
    using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
    auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set != nullptr) set(OnConnectionLost);
    dlclose(xlib);
}

class ZEB_SDLDisplayPlatform : public ZEB_DisplayPlatform {
public:
    ~ZEB_SDLDisplayPlatform() override
    {
        CloseWindow();
        if (!ConnectionLost) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool EnterFullScreen(int* modeWidth, int* modeHeight) override
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            Complain("no desktop display mode");
            return false;
        }
        if (!OpenWindow(SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, mode.w, mode.h,
                        SDL_WINDOW_FULLSCREEN_DESKTOP))
            return false;
        SDL_ShowCursor(SDL_DISABLE);
        int width = mode.w, height = mode.h;
        SDL_GetRendererOutputSize(renderer, &width, &height);
        *modeWidth = width;
        *modeHeight = height;
        return true;
    }

    void LeaveFullScreen() override { CloseWindow(); }

    bool OpenDesktopWindow(int innerWidth, int innerHeight) override
    {
        if (!OpenWindow(WindowLeft, WindowTop, innerWidth, innerHeight, SDL_WINDOW_RESIZABLE)) return false;
        SDL_ShowCursor(SDL_ENABLE);
        SetMinimumSize();
        return true;
    }

    void CloseDesktopWindow() override { CloseWindow(); }

    void InnerSize(int* width, int* height) override
    {
        *width = 0;
        *height = 0;
        if (renderer != nullptr) SDL_GetRendererOutputSize(renderer, width, height);
    }

    void Show(const DisplayPicture& picture, const DisplayRect& target) override
    {
        if (renderer == nullptr) return;
        const int width = static_cast<int>(picture.width & 0xFFFF);
        const int height = static_cast<int>(picture.height & 0xFFFF);
        const int pitch = static_cast<int>(picture.bytesPerRow & 0xFFFF);
        if (width <= 0 || height <= 0) return;
        if (texture == nullptr || textureWidth != width || textureHeight != height) {
            if (texture != nullptr) SDL_DestroyTexture(texture);
            // 0x00RRGGBB words with the top byte ignored.
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
            if (texture == nullptr) {
                Complain("cannot create the frame texture");
                return;
            }
            textureWidth = width;
            textureHeight = height;
        }
        SDL_UpdateTexture(texture, nullptr, picture.pixels, pitch);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect destination = {target.x, target.y, target.width, target.height};
        SDL_RenderCopy(renderer, texture, nullptr, &destination);
        SDL_RenderPresent(renderer);
    }

    // Only keys, mouse buttons, drags, the wheel, the close button, exposures and
    // quits are handed on, as those are all the display asks for; everything else
    // SDL queues (a pointer passing by, text input, other window and device
    // notices) is dropped on the way, and
    // the drag's moves queued so far are taken as their last one, so that a moving
    // pointer cannot queue up in front of an Escape.
    bool NextEvent(DisplayEvent* event) override
    {
        SDL_Event sdl;
        while (SDL_PollEvent(&sdl)) {
            if (sdl.type == SDL_MOUSEMOTION) {
                SDL_Event later;
                while (SDL_PeepEvents(&later, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) == 1) sdl = later;
            }
            Translate(sdl, event);
            if (event->kind != DisplayEventKind::Other) return true;
        }
        return false;
    }

    // The display's event for an SDL event; kind Other for those it does not read.
    void Translate(const SDL_Event& sdl, DisplayEvent* event)
    {
        *event = DisplayEvent();
        switch (sdl.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event->kind = sdl.type == SDL_KEYDOWN ? DisplayEventKind::KeyPress : DisplayEventKind::KeyRelease;
            event->repeat = sdl.key.repeat != 0;
            // By position, as raw key codes are.
            switch (sdl.key.keysym.scancode) {
            case SDL_SCANCODE_ESCAPE: event->key = DisplayKey::Escape; break;
            case SDL_SCANCODE_F: event->key = DisplayKey::F; break;
            case SDL_SCANCODE_SPACE: event->key = DisplayKey::Space; break;
            case SDL_SCANCODE_P: event->key = DisplayKey::P; break;
            case SDL_SCANCODE_I: event->key = DisplayKey::I; break;
            case SDL_SCANCODE_O: event->key = DisplayKey::O; break;
            case SDL_SCANCODE_L: event->key = DisplayKey::L; break;
            case SDL_SCANCODE_TAB: event->key = DisplayKey::Tab; break;
            case SDL_SCANCODE_LEFT: event->key = DisplayKey::Left; break;
            case SDL_SCANCODE_RIGHT: event->key = DisplayKey::Right; break;
            case SDL_SCANCODE_UP: event->key = DisplayKey::Up; break;
            case SDL_SCANCODE_DOWN: event->key = DisplayKey::Down; break;
            case SDL_SCANCODE_PAGEUP: event->key = DisplayKey::PageUp; break;
            case SDL_SCANCODE_PAGEDOWN: event->key = DisplayKey::PageDown; break;
            case SDL_SCANCODE_HOME: event->key = DisplayKey::Home; break;
            case SDL_SCANCODE_T:
                event->key = DisplayKey::T;
                break;
            case SDL_SCANCODE_M:
                event->key = DisplayKey::M;
                break;
            case SDL_SCANCODE_S:
                event->key = DisplayKey::S;
                break;
            case SDL_SCANCODE_LEFTBRACKET:
                event->key = DisplayKey::LeftBracket;
                break;
            case SDL_SCANCODE_RIGHTBRACKET:
                event->key = DisplayKey::RightBracket;
                break;
            case SDL_SCANCODE_F12:
                event->key = DisplayKey::F12;
                break;
            case SDL_SCANCODE_F1:
            case SDL_SCANCODE_SLASH:
                event->key = DisplayKey::Help;
                break;
            case SDL_SCANCODE_K: event->key = DisplayKey::K; break;
            case SDL_SCANCODE_Z:
                event->key = DisplayKey::Z;
                break;
            case SDL_SCANCODE_Y:
                event->key = DisplayKey::Y;
                break;
            case SDL_SCANCODE_B:
                event->key = DisplayKey::B;
                break;
            case SDL_SCANCODE_COMMA:
                event->key = DisplayKey::Comma;
                break;
            case SDL_SCANCODE_N:
                event->key = DisplayKey::N;
                break;
            case SDL_SCANCODE_J: event->key = DisplayKey::J; break;
            case SDL_SCANCODE_C: event->key = DisplayKey::C; break;
            case SDL_SCANCODE_V: event->key = DisplayKey::V; break;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER: event->key = DisplayKey::Enter; break;
            case SDL_SCANCODE_BACKSPACE: event->key = DisplayKey::Backspace; break;
            case SDL_SCANCODE_DELETE: event->key = DisplayKey::Delete; break;
            case SDL_SCANCODE_MINUS:
            case SDL_SCANCODE_KP_MINUS: event->key = DisplayKey::Minus; break;
            case SDL_SCANCODE_PERIOD:
            case SDL_SCANCODE_KP_PERIOD: event->key = DisplayKey::Period; break;
            case SDL_SCANCODE_0:
            case SDL_SCANCODE_KP_0: event->key = DisplayKey::Digit0; break;
            default:
                // SDL numbers 1 to 9 in a row, on the main keyboard and on the keypad.
                if (sdl.key.keysym.scancode >= SDL_SCANCODE_1 && sdl.key.keysym.scancode <= SDL_SCANCODE_9)
                    event->key = static_cast<DisplayKey>(static_cast<int>(DisplayKey::Digit1) +
                                                         (sdl.key.keysym.scancode - SDL_SCANCODE_1));
                else if (sdl.key.keysym.scancode >= SDL_SCANCODE_KP_1 && sdl.key.keysym.scancode <= SDL_SCANCODE_KP_9)
                    event->key = static_cast<DisplayKey>(static_cast<int>(DisplayKey::Digit1) +
                                                         (sdl.key.keysym.scancode - SDL_SCANCODE_KP_1));
                else
                    event->key = DisplayKey::Other;
                break;
            }
            event->control = (sdl.key.keysym.mod & KMOD_CTRL) != 0;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event->kind = sdl.type == SDL_MOUSEBUTTONDOWN ? DisplayEventKind::ButtonPress
                                                          : DisplayEventKind::ButtonRelease;
            event->button = sdl.button.button == SDL_BUTTON_LEFT     ? DisplayButton::Left
                            : sdl.button.button == SDL_BUTTON_MIDDLE ? DisplayButton::Middle
                            : sdl.button.button == SDL_BUTTON_RIGHT  ? DisplayButton::Right
                                                                     : DisplayButton::Other;
            event->x = sdl.button.x;
            event->y = sdl.button.y;
            break;
        case SDL_MOUSEMOTION:
            // Only drags: a pointer merely passing over the window is no event.
            if ((sdl.motion.state & SDL_BUTTON_LMASK) == 0) break;
            event->kind = DisplayEventKind::PointerMove;
            event->x = sdl.motion.x;
            event->y = sdl.motion.y;
            break;
        case SDL_MOUSEWHEEL: {
            event->kind = DisplayEventKind::Wheel;
            event->steps = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
            SDL_GetMouseState(&event->x, &event->y);
            break;
        }
        case SDL_WINDOWEVENT:
            if (sdl.window.event == SDL_WINDOWEVENT_CLOSE) event->kind = DisplayEventKind::CloseWindow;
            if (sdl.window.event == SDL_WINDOWEVENT_EXPOSED || sdl.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                event->kind = DisplayEventKind::Exposed;
            // The borders are known once the window manager has framed the window.
            if (sdl.window.event == SDL_WINDOWEVENT_SHOWN && !fullScreen) SetMinimumSize();
            break;
        case SDL_QUIT:
            // SIGINT, SIGTERM or the end of the session.
            event->kind = DisplayEventKind::Quit;
            break;
        default:
            break;
        }
    }

    void WaitForEvent(int64_t timeoutNanoseconds) override
    {
        const int64_t milliseconds = timeoutNanoseconds / 1000000;
        // A null event only waits; the event stays queued for NextEvent.
        SDL_WaitEventTimeout(nullptr, milliseconds < 1 ? 1 : milliseconds > 1000 ? 1000 : static_cast<int>(milliseconds));
    }

    void SetTitle(const char* text) override
    {
        title = text;
        if (window != nullptr) SDL_SetWindowTitle(window, title.c_str());
    }

    int RefreshRate() override
    {
        SDL_DisplayMode mode;
        const int index = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
        if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0) return 0;
        return mode.refresh_rate;
    }

    int64_t Nanoseconds() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void SleepNanoseconds(int64_t duration) override
    {
        std::this_thread::sleep_for(std::chrono::nanoseconds(duration));
    }

private:
    bool OpenWindow(int x, int y, int width, int height, Uint32 flags)
    {
        fullScreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
        if (window == nullptr) {
            Complain("cannot open a window");
            return false;
        }
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer == nullptr) {
            Complain("cannot draw into the window");
            CloseWindow();
            return false;
        }
        return true;
    }

    // With the connection lost the window is gone with the server; it is only forgotten.
    void CloseWindow()
    {
        if (ConnectionLost) {
            texture = nullptr;
            renderer = nullptr;
            window = nullptr;
        }
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        textureWidth = textureHeight = 0;
    }

    // SDL limits the inner size; the limit is on the outer size, borders included.
    void SetMinimumSize()
    {
        if (window == nullptr) return;
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
        const int width = MinimumOuterWidth - left - right;
        const int height = MinimumOuterHeight - top - bottom;
        SDL_SetWindowMinimumSize(window, width > 1 ? width : 1, height > 1 ? height : 1);
    }

    SDL_Window* window = nullptr;
    std::string title = WindowTitle;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    bool fullScreen = false;
};
} // namespace

ZEB_DisplayPlatform* CreateSDLDisplayPlatform()
{
    // Nearest-neighbour scaling; the close button is a stop event of its own, not a
    // quit (which would also end the run after the fade).
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Complain("cannot start SDL video");
        return nullptr;
    }
    // With no screen SDL falls back to drivers that show nothing; a demo nobody
    // sees is no display, unless the user asked for that driver by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "display: no screen available (SDL found only its \"%s\" video driver)\n", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) WatchX11Connection();
    return new ZEB_SDLDisplayPlatform;
}
