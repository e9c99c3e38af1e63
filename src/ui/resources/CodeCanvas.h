#pragma once
// A picture in colour codes, for drawing the 4-bit resources.
#include "ui/resources/PixelMaps.h"

#include <cstdint>
#include <vector>

namespace ui::resources {

struct CodeCanvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> codes;

    CodeCanvas(int w, int h, std::uint8_t fill)
        : width(w), height(h), codes(std::size_t(w) * h, fill) {}

    std::uint8_t at(int x, int y) const { return codes[std::size_t(y) * width + x]; }
    void set(int x, int y, std::uint8_t code);
    void fillRect(int x0, int y0, int x1, int y1, std::uint8_t code); // inclusive corners
    // One-pixel outline: top and left edges in topLeft, bottom and right edges in bottomRight.
    void frame(int x0, int y0, int x1, int y1, std::uint8_t topLeft, std::uint8_t bottomRight);
    // An etched group line: a grey rectangle with a white one 1 pixel down and right.
    void etchedFrame(int x0, int y0, int x1, int y1);
    // A white box with a two-pixel sunken edge; the corners are the outer edge.
    void sunkenBox(int x0, int y0, int x1, int y1);
};

CodeCanvas fromPixelMap(const PixelMap& map, std::uint8_t background);

// The look of an unavailable button: the dark parts of the picture as a grey shape with a white
// shadow 1 pixel down and right, on the background; light and coloured-in parts fall away.
CodeCanvas greyed(const CodeCanvas& normal, std::uint8_t background);

} // namespace ui::resources
