// platform/core/Color.cpp
#include "platform/core/Color.h"

#include <algorithm>
#include <cmath>

Color32 Color32::FromColor(const Color& c) {
    const auto toByte = [](float v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    };
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}
