// platform/backends/sdl/ScreenFit.h — where the game's 1280×720 screen sits inside a window of
// any shape: the largest 16:9 rectangle, centred, with bars on the other sides.
#pragma once
#include "platform/core/Vector2.h"

struct PixelRect {
    int x = 0;
    int y = 0; // from the top
    int w = 0;
    int h = 0;
};

class ScreenFit {
public:
    // `window` is measured in the unit the points will come in (window points or pixels).
    ScreenFit(Vector2 window, Vector2 virtualScreen);

    // The letterboxed game area, rounded to whole units.
    PixelRect GameArea() const;
    // A window point carried into the virtual screen (points on the bars land outside it).
    Vector2 ToVirtual(Vector2 windowPoint) const;
    // Whether a window point lies on the game area rather than on a bar.
    bool Inside(Vector2 windowPoint) const;

private:
    Vector2 virtualSize;
    float scale = 1.0f;
    Vector2 offset;
};
