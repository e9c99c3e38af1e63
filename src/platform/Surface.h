#pragma once
// A 32-bit drawing surface: every window client area, picture box, bitmap object and off-screen
// bitmap is one. Pixels are 0xFFRRGGBB (the layout of Qt's RGB32), rows top-down.
#include <cstdint>
#include <vector>

namespace platform {

using Pixel = std::uint32_t;
using ColorRef = std::uint32_t; // 0x00BBGGRR, as the system states its colours

constexpr Pixel pixelFromColorRef(ColorRef c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr ColorRef colorRefFromPixel(Pixel p) {
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}
constexpr Pixel pixelFromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (Pixel(r) << 16) | (Pixel(g) << 8) | b;
}

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;

    Surface() = default;
    Surface(int w, int h, Pixel fill = 0xFF000000u)
        : width(w > 0 ? w : 0), height(h > 0 ? h : 0),
          pixels(std::size_t(width) * std::size_t(height), fill) {}

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Pixel* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const Pixel* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
    Pixel at(int x, int y) const { return row(y)[x]; }
    void set(int x, int y, Pixel p) {
        if (contains(x, y))
            row(y)[x] = p;
    }
    void fill(Pixel p); // in bands over a few threads when the surface is large
    // New size; the content is kept where it still fits, the rest is filled.
    void resize(int w, int h, Pixel fill = 0xFF000000u);
};

} // namespace platform
