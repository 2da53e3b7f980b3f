// platform/backends/web/WebCanvas.cpp
#include "platform/backends/web/WebCanvas.h"

#include <emscripten/html5.h>

#include <cmath>

#include "platform/input/Input.h"

// Creates a WebGL 2 context on the canvas and keeps its drawing buffer matched to the laid-out
// size. FitToPage() measures the element and stores one size in CSS pixels and one in device
// pixels; GameArea() fits the virtual screen into the second, PointFit() into the first. Both
// answer from the last measurement, so FitToPage() has to run again after a layout change.
std::unique_ptr<WebCanvas> WebCanvas::Open(const std::string& selector, std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = false; // the game draws into a frame of its own and copies it here
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    // The renderer uses WebGL 2's core alone; turning on every extension the browser offers costs
    // a third of a second at load on a software GPU.
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(selector.c_str(), &attributes);
    if (context <= 0) {
        error = "this browser has no WebGL 2 (creating the context on " + selector + " failed with " +
                std::to_string(context) + ")";
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    // The constructor is private and out of std::make_unique's reach, hence the plain new.
    std::unique_ptr<WebCanvas> canvas(new WebCanvas(selector, static_cast<int>(context)));
    canvas->FitToPage();
    return canvas;
}

WebCanvas::WebCanvas(std::string s, int c) : selector(std::move(s)), context(c) {}

WebCanvas::~WebCanvas() {
    emscripten_webgl_destroy_context(context);
}

void WebCanvas::FitToPage() {
    double width = 0.0;
    double height = 0.0;
    emscripten_get_element_css_size(selector.c_str(), &width, &height);
    const double ratio = emscripten_get_device_pixel_ratio();
    css = Vector2(float(width), float(height));
    // At least 1, so a canvas laid out with no size still gets a buffer. A width of 390 CSS pixels
    // at ratio 3 gives 1170.
    const int pixelsWide = std::max(1, int(std::lround(width * ratio)));
    const int pixelsHigh = std::max(1, int(std::lround(height * ratio)));
    // Setting a canvas's size clears it even when the size is the same, so this is done on a
    // change alone.
    if (pixelsWide != int(drawable.x) || pixelsHigh != int(drawable.y)) {
        emscripten_set_canvas_element_size(selector.c_str(), pixelsWide, pixelsHigh);
        drawable = Vector2(float(pixelsWide), float(pixelsHigh));
    }
}

PixelRect WebCanvas::GameArea() const {
    return ScreenFit(drawable, {float(kScreenWidth), float(kScreenHeight)}).GameArea();
}

ScreenFit WebCanvas::PointFit() const {
    return ScreenFit(css, {float(kScreenWidth), float(kScreenHeight)});
}
