// platform/backends/gl/DrawnColor.cpp
#include "platform/backends/gl/DrawnColor.h"

#include <algorithm>
#include <cmath>

// Decides the alpha a colour is drawn with and whether it needs blending; a non-finite alpha
// counts as opaque, and 254/255 (about 0.996) still blends.
float DrawnAlpha(float alpha) {
    if (!std::isfinite(alpha)) {
        return 1.0f;
    }
    if (std::lround(alpha * 255.0f) == 1) {
        return 1.0f; // the palette's alpha byte
    }
    return std::clamp(alpha, 0.0f, 1.0f);
}

Color DrawnColor(const Color& color) {
    return {color.r, color.g, color.b, DrawnAlpha(color.a)};
}

bool IsTranslucent(const Color& drawn) {
    return drawn.a < 0.999f;
}
