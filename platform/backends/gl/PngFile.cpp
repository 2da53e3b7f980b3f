// platform/backends/gl/PngFile.cpp
#include "platform/backends/gl/PngFile.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "platform/backends/gl/Image.h"

// Encodes an image as PNG bytes in memory, with stb handing its output to a callback that appends
// to the string. The size check comes first because stb trusts the given dimensions, and a failed
// encode returns an empty string, never a partial file.
std::string EncodePng(const Image& image) {
    std::string bytes;
    if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return bytes;
    }
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(),
                               image.width * 4) == 0) {
        bytes.clear();
    }
    return bytes;
}
