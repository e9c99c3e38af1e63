#pragma once
// The pixels of a line from a towards b, b itself left out (Bresenham): the device layer's pens
// and the toolkit's lines step the same way.
#include <cstdlib>

namespace platform {

template <typename Plot> void forLinePixels(int ax, int ay, int bx, int by, Plot plot) {
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int err = dx + dy;
    int x = ax, y = ay;
    while (x != bx || y != by) {
        plot(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace platform
