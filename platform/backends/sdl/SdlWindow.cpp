// platform/backends/sdl/SdlWindow.cpp
#include "platform/backends/sdl/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "platform/core/RegularFile.h"
#include "platform/input/InputFeed.h"

namespace {
// The video driver for the display the environment names, so SDL does not probe (and complain
// about) the others. With none named on a Linux desktop, a Wayland compositor may still listen in
// the runtime directory; without that only the console's own display is left. Elsewhere (phones)
// SDL's own choice stands.
struct Driver {
    const char* name = nullptr;
    bool named = false; // by DISPLAY or WAYLAND_DISPLAY: worth SDL's own search if it fails
};

// Picks by environment, first match wins: with both WAYLAND_DISPLAY and DISPLAY set the answer is
// wayland. A variable that is set but empty counts as unset. An empty Driver means no hint is
// given, which also leaves SDL_VIDEODRIVER for SDL to read itself.
Driver PreferredDriver() {
    const auto set = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value && *value;
    };
    if (set("SDL_VIDEODRIVER")) {
        return {};
    }
    if (set("WAYLAND_DISPLAY")) {
        return {"wayland", true};
    }
    if (set("DISPLAY")) {
        return {"x11", true};
    }
#if defined(__linux__) && !defined(__ANDROID__)
    if (!set("XDG_RUNTIME_DIR")) {
        return {"KMSDRM", false};
    }
#endif
    return {};
}

// These drivers can initialise without giving a window anyone can see, so success from
// SDL_InitSubSystem alone does not prove there is a display. A null name, meaning no driver, fails
// too.
bool IsRealDriver(const char* name) {
    return name && std::string_view(name) != "offscreen" && std::string_view(name) != "dummy" &&
           std::string_view(name) != "evdev";
}

// Can be called repeatedly: once video is up, later calls only check the driver. The driver hint
// has to be in place before SDL_InitSubSystem, because that is where SDL chooses.
bool InitVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return IsRealDriver(SDL_GetCurrentVideoDriver());
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // a finger is read once, as a finger
    // With the trap on, Android's back button arrives as an SDLK_AC_BACK key event, which Poll
    // handles, instead of closing the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // SDL otherwise holds the screen saver off while video is running.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const Driver driver = PreferredDriver();
    if (driver.name) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.name);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Only a driver named by a display variable earns a second try. KMSDRM was already the
        // last choice, and with no hint SDL has just done its own search.
        if (!driver.named) {
            return false;
        }
        SDL_ResetHint(SDL_HINT_VIDEODRIVER); // the named display did not answer: let SDL look
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return false;
        }
    }
    if (!IsRealDriver(SDL_GetCurrentVideoDriver())) {
        // Shut down again so that video is not left running on a driver the game cannot use. With
        // SDL_VIDEODRIVER=dummy, for example, the initialisation works and is then undone here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

SDL_Keycode KeyCode(SdlWindow::Key key) {
    switch (key) {
    case SdlWindow::Key::Escape:
        return SDLK_ESCAPE;
    case SdlWindow::Key::AndroidBack:
        return SDLK_AC_BACK;
    case SdlWindow::Key::F11:
        return SDLK_F11;
    case SdlWindow::Key::Space:
        return SDLK_SPACE;
    }
    return SDLK_UNKNOWN;
}
// an icon is a few kilobytes; anything near this is not one
constexpr std::size_t kMaxIconBytes = 4u << 20;
} // namespace

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool hasIcon = false;

    // The context goes before the window it was made for. Either may be null when Open gave up
    // halfway.
    ~Impl() {
        if (context) {
            SDL_GL_DeleteContext(context);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
    }

    // Built afresh on each call because the window can be resized at any time. It uses window
    // points, the unit of SDL's mouse events, whereas GameArea uses drawable pixels.
    ScreenFit PointFit() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return ScreenFit({float(w), float(h)}, {float(kScreenWidth), float(kScreenHeight)});
    }
};

SdlWindow::SdlWindow(std::unique_ptr<Impl> i) : impl(std::move(i)) {}

// Impl is complete only in this source file, and the unique_ptr needs that to delete it.
SdlWindow::~SdlWindow() = default;

bool SdlWindow::DisplayAvailable() {
    return InitVideo();
}

// The GL attributes must be set before SDL_CreateWindow and SDL_GL_CreateContext, which read them.
// On each failure `error` is filled before the return destroys impl, so SDL's message is copied
// before any clean-up call could replace it.
std::unique_ptr<SdlWindow> SdlWindow::Open(const Options& options, std::string& error) {
    if (!InitVideo()) {
        error = "no display to open a window on";
        return nullptr;
    }
    // The attributes are global to SDL, so values left by an earlier window are cleared first.
    SDL_GL_ResetAttributes();
    if (options.gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // the game draws into its own frame
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullscreen) {
        // This flag covers the desktop at its present resolution rather than switching the display
        // mode.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    auto impl = std::make_unique<Impl>();
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, flags);
    if (!impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = std::string("no OpenGL ") + (options.gles ? "ES 3.0" : "3.3 core") +
                " context: " + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(0); // the game paces its own frames
    return std::unique_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
}

bool SdlWindow::SetIcon(const std::string& pngPath, std::string& error) {
    const RegularFile::Contents file = RegularFile::Read(pngPath, kMaxIconBytes);
    if (!file.Ok()) {
        error = file.error;
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, so each row is width * 4
    // bytes: 256 for a 64-pixel icon. `channels` only receives the file's own count. The size
    // limit of 4 << 20 = 4,194,304 bytes also fits the int cast.
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.bytes.data()),
                                                  int(file.bytes.size()), &width, &height, &channels, 4);
    if (!pixels) {
        error = pngPath + ": not a PNG image (" + stbi_failure_reason() + ")";
        return false;
    }
    // The surface borrows `pixels` without copying them, so they may be freed only after the
    // surface is gone.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface) {
        SDL_SetWindowIcon(impl->window, surface); // SDL keeps its own copy
        SDL_FreeSurface(surface);
    } else {
        error = std::string("cannot make the window's icon: ") + SDL_GetError();
    }
    stbi_image_free(pixels);
    // Read and decode failures return earlier and leave this flag as it was.
    impl->hasIcon = surface != nullptr;
    return impl->hasIcon;
}

bool SdlWindow::HasIcon() const {
    return impl->hasIcon;
}

// Drains SDL's queue in one go. The flags in Events are only ever set inside the loop, so one
// focus loss among many events is still reported.
SdlWindow::Events SdlWindow::Poll(InputFeed input) {
    Events events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            events.quit = true;
            break;
        // Mobile systems announce the move to the background this way, and the caller sees it as a
        // loss of focus.
        case SDL_APP_WILLENTERBACKGROUND:
            events.focusLost = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                events.focusLost = true;
            }
            break;
        case SDL_MOUSEMOTION:
            // Mouse events that SDL makes up from touches are skipped, because SDL_FINGERDOWN
            // already handles the finger and a tap would otherwise count twice.
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                // Motion is passed on even over the bars, where the virtual position falls outside
                // the screen; presses there are dropped.
                input.MovePointer(impl->PointFit().ToVirtual({float(e.motion.x), float(e.motion.y)}));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                const ScreenFit fit = impl->PointFit();
                const Vector2 at(float(e.button.x), float(e.button.y));
                if (fit.Inside(at)) {
                    input.QueuePress(fit.ToVirtual(at));
                }
            }
            break;
        case SDL_FINGERDOWN: {
            // Finger positions run from 0 to 1 across the window, so they are scaled to points
            // first: 0.5 in a 1280-point window becomes 640, which PointFit can map.
            const Vector2 size = WindowSize();
            const Vector2 at(e.tfinger.x * size.x, e.tfinger.y * size.y);
            const ScreenFit fit = impl->PointFit();
            if (fit.Inside(at)) {
                input.QueuePress(fit.ToVirtual(at));
            }
            break;
        }
        case SDL_KEYDOWN:
            // A held key repeats; without this check holding F11 would keep flipping fullscreen
            // and holding Escape would queue back again and again.
            if (e.key.repeat) {
                break;
            }
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                input.QueueBack();
            } else if (e.key.keysym.sym == SDLK_F11) {
                SetFullscreen(!IsFullscreen());
            }
            break;
        default:
            break;
        }
    }
    return events;
}

void SdlWindow::SetFullscreen(bool on) {
    SDL_SetWindowFullscreen(impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlWindow::IsFullscreen() const {
    // The desktop flag contains the plain fullscreen bit, so a non-zero result covers both kinds
    // of fullscreen.
    return (SDL_GetWindowFlags(impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

Vector2 SdlWindow::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl->window, &w, &h);
    return {float(w), float(h)};
}

Vector2 SdlWindow::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl->window, &w, &h);
    return {float(w), float(h)};
}

// On a display with two pixels per point, a 1280×720 window has a 2560×1440 drawable, and the area
// is {0, 0, 2560, 1440}. Mouse points must not be compared with it.
PixelRect SdlWindow::GameArea() const {
    return ScreenFit(DrawableSize(), {float(kScreenWidth), float(kScreenHeight)}).GameArea();
}

void SdlWindow::SwapBuffers() {
    SDL_GL_SwapWindow(impl->window);
}

void SdlWindow::MakeCurrent() {
    SDL_GL_MakeCurrent(impl->window, impl->context);
}

// The point is in window points and loses its fraction. `which` is 0, not SDL_TOUCH_MOUSEID, so
// Poll treats it as a real mouse.
void SdlWindow::PushMouseDown(Vector2 windowPoint, bool left) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(impl->window);
    e.button.which = 0;
    e.button.button = left ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(windowPoint.x);
    e.button.y = static_cast<Sint32>(windowPoint.y);
    SDL_PushEvent(&e);
}

// The position stays normalised here; Poll multiplies it by the window size.
void SdlWindow::PushFingerDown(Vector2 normalisedPoint) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 1;
    e.tfinger.x = normalisedPoint.x;
    e.tfinger.y = normalisedPoint.y;
    e.tfinger.pressure = 1.0f;
    e.tfinger.windowID = SDL_GetWindowID(impl->window);
    SDL_PushEvent(&e);
}

// The event is zeroed, so `repeat` is 0 and Poll takes it as a first press.
void SdlWindow::PushKeyDown(Key key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(impl->window);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = KeyCode(key);
    e.key.keysym.scancode = SDL_GetScancodeFromKey(KeyCode(key));
    SDL_PushEvent(&e);
}

void SdlWindow::PushFocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = SDL_GetWindowID(impl->window);
    SDL_PushEvent(&e);
}
