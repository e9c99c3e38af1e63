#include "platform/Surface.h"

#include "platform/LargeBlocks.h"

#include <algorithm>

namespace platform {

void Surface::resize(int w, int h, Pixel fillWith) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width && h == height)
        return;
    std::vector<Pixel> next;
    reserveLarge(next, std::size_t(w) * std::size_t(h));
    next.resize(std::size_t(w) * std::size_t(h), fillWith);
    const int keepW = std::min(w, width);
    const int keepH = std::min(h, height);
    for (int y = 0; y < keepH; ++y)
        std::copy_n(row(y), keepW, next.data() + std::size_t(y) * std::size_t(w));
    pixels.swap(next);
    width = w;
    height = h;
}

} // namespace platform
