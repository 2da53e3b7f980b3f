// platform/backends/gl/Image.h — pixels read back from a frame: RGBA bytes, top row first.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Color.h"

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4

    bool Empty() const { return width <= 0 || height <= 0; }
    // (0, 0) is the top-left pixel; points outside read as transparent black.
    Color32 Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return {};
        }
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
};
