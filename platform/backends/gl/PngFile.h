// platform/backends/gl/PngFile.h — writes a frame to a PNG file (screenshots).
#pragma once
#include <string>

struct Image;

// False when the file cannot be written or the image is empty.
bool WritePng(const std::string& path, const Image& image);
// The bytes of the image's PNG file; empty when the image is.
std::string EncodePng(const Image& image);
