// platform/backends/web/WebCanvas.h — the page's canvas and its WebGL 2 context: the drawing
// buffer kept at the canvas's size on the page in device pixels, and the 16:9 game area inside
// it, with bars on the other sides, whichever way the phone is held.
#pragma once
#include <memory>
#include <string>

#include "platform/backends/sdl/ScreenFit.h"
#include "platform/core/Vector2.h"

class WebCanvas {
public:
    // The canvas found by a CSS selector ("#canvas") with a current WebGL 2 context; none when
    // the browser has no WebGL 2, with the reason in `error`.
    static std::unique_ptr<WebCanvas> Open(const std::string& selector, std::string& error);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Sizes the drawing buffer to the canvas as laid out now (CSS pixels × device pixel ratio).
    void FitToPage();
    // The canvas on the page in CSS pixels (where pointer events are measured), and in pixels.
    Vector2 CssSize() const { return css; }
    Vector2 DrawableSize() const { return drawable; }
    // The game area in drawable pixels, top-left origin.
    PixelRect GameArea() const;
    // Carries points measured in CSS pixels from the canvas's corner into the virtual screen.
    ScreenFit PointFit() const;
    const std::string& Selector() const { return selector; }

private:
    WebCanvas(std::string selector, int context);

    std::string selector;
    int context = 0;
    Vector2 css;
    Vector2 drawable;
};
