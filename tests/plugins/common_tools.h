#pragma once
// Fixtures written by the encoders of the system (ImageMagick, cwebp, heif-enc, avifenc, cjxl)
// from pictures the tests describe pixel by pixel.
#include <cstdint>
#include <string>
#include <vector>

namespace plugintest {

// A picture of 0xAARRGGBB pixels, top row first.
struct Source {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Four flat quadrants: red top left, green top right, blue bottom left, white bottom right.
Source quadrants(int width, int height);
// A gradient in which every pixel differs from its neighbours.
Source gradient(int width, int height);

// Writes the picture as an 8-bit PNG (with alpha when any pixel is not opaque).
std::string writePng(const std::string& folder, const std::string& name, const Source& source);
// Runs a command line quietly; true when it ends with 0.
bool run(const std::string& command);
std::vector<std::uint8_t> readBytes(const std::string& path);

// Whether 0xRRGGBB colours a and b differ by at most tolerance in every channel.
bool near(std::uint32_t a, std::uint32_t b, int tolerance);

} // namespace plugintest
