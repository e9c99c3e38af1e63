#pragma once
// Literal pixel maps: one row string per pixel row, one hex digit (a colour code) per pixel,
// '.' for the bitmap's background.
#include <span>
#include <string_view>

namespace ui::resources {

struct PixelMap {
    std::string_view name;
    int width;
    int height;
    std::span<const std::string_view> rows;
};

const PixelMap& pixelMap(std::string_view name); // throws std::logic_error for an unknown name

} // namespace ui::resources
