// platform/backends/sdl/SdlWindow.h — the game's window: SDL2 with an OpenGL context, its events
// turned into the engine's input (the pointer press and position, the back key), focus changes,
// fullscreen, and the 16:9 game area inside whatever shape the window has.
#pragma once
#include <memory>
#include <string>

#include "platform/backends/sdl/ScreenFit.h"
#include "platform/core/Vector2.h"

class InputFeed;

class SdlWindow {
public:
    struct Options {
        std::string title = "Pullstar";
        int width = 1280; // window points
        int height = 720;
        bool fullscreen = false;
        bool hidden = false; // tests and benchmarks draw without showing a window
        bool gles = false;   // an OpenGL ES 3.0 context instead of desktop OpenGL 3.3 core
    };

    // What a poll saw besides input.
    struct Events {
        bool quit = false;
        bool focusLost = false; // the window went to the background
    };

    // Whether there is a real display to open a window on (not SDL's offscreen or dummy driver).
    static bool DisplayAvailable();
    // A window with its context current, or none with the reason in `error`.
    static std::unique_ptr<SdlWindow> Open(const Options& options, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Takes every pending event. Left button and finger presses on the game area become the
    // frame's press, Escape and the Android back key the back key, motion the pointer position,
    // all in the 1280×720 virtual screen; F11 switches fullscreen.
    Events Poll(InputFeed input);

    // The picture the desktop shows for the window (its task bar, its title bar): a PNG file.
    bool SetIcon(const std::string& pngPath, std::string& error);
    bool HasIcon() const;

    void SetFullscreen(bool on);
    bool IsFullscreen() const;
    // The window in points (events) and in pixels (drawing; larger on high-DPI screens).
    Vector2 WindowSize() const;
    Vector2 DrawableSize() const;
    // The game area in drawable pixels, top-left origin.
    PixelRect GameArea() const;
    void SwapBuffers();
    // Makes this window's context the current one (after another window made its own current).
    void MakeCurrent();

    // --- for tests: events put on SDL's own queue, as the system would deliver them ---
    void PushMouseDown(Vector2 windowPoint, bool left = true);
    void PushFingerDown(Vector2 normalisedPoint); // 0..1 across the window
    enum class Key { Escape, AndroidBack, F11, Space };
    void PushKeyDown(Key key);
    void PushFocusLost();

private:
    struct Impl;
    explicit SdlWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
