// platform/backends/sdl/ScreenFit.cpp
#include "platform/backends/sdl/ScreenFit.h"

#include <algorithm>
#include <cmath>

// Works out one uniform scale and a centring offset, and uses them to carry window points into the
// virtual screen and to give the game area in whole units. The smaller ratio wins: a 1920×1200
// window over 1280×720 gives min(1.5, 1.667) = 1.5 and an offset of (0, 60). When a size is zero
// or negative the scale stays 1, so ToVirtual has no zero to divide by.
ScreenFit::ScreenFit(Vector2 window, Vector2 virtualScreen) : virtualSize(virtualScreen) {
    if (window.x <= 0.0f || window.y <= 0.0f || virtualScreen.x <= 0.0f || virtualScreen.y <= 0.0f) {
        return; // a minimised window: identity, nothing to map
    }
    scale = std::min(window.x / virtualScreen.x, window.y / virtualScreen.y);
    offset = {(window.x - virtualScreen.x * scale) * 0.5f, (window.y - virtualScreen.y * scale) * 0.5f};
}

PixelRect ScreenFit::GameArea() const {
    const int x = static_cast<int>(std::lround(offset.x));
    const int y = static_cast<int>(std::lround(offset.y));
    const int w = static_cast<int>(std::lround(virtualSize.x * scale));
    const int h = static_cast<int>(std::lround(virtualSize.y * scale));
    // A very small window can round to 0, so each side is kept at 1 or more.
    return {x, y, std::max(w, 1), std::max(h, 1)};
}

Vector2 ScreenFit::ToVirtual(Vector2 windowPoint) const {
    return {(windowPoint.x - offset.x) / scale, (windowPoint.y - offset.y) / scale};
}

bool ScreenFit::Inside(Vector2 windowPoint) const {
    const Vector2 v = ToVirtual(windowPoint);
    return v.x >= 0.0f && v.y >= 0.0f && v.x <= virtualSize.x && v.y <= virtualSize.y;
}
