// platform/backends/gl/PngFile.h — a frame as the bytes of a PNG file (screenshots, path pictures);
// the run's outputs write them.
#pragma once
#include <string>

struct Image;

// The bytes of the image's PNG file; empty when the image is.
std::string EncodePng(const Image& image);
