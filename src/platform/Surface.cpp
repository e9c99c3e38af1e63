/*
 * Fills and resizes a surface's pixel block, handing the rows out in bands.
 */
#include "platform/Surface.h"

#include "platform/DibPixels.h"
#include "platform/LargeBlocks.h"

#include <algorithm>

namespace platform {

void Surface::fill(Pixel p) {
    // When the sizes disagree, row() could point past the block, so just the pixels held are
    // filled.
    if (pixels.size() != std::size_t(width) * std::size_t(height)) {
        pixels.assign(pixels.size(), p);
        return;
    }
    forRowBands(height, std::size_t(width),
                [&](int first, int end) { std::fill(row(first), row(end), p); });
}

void Surface::resize(int w, int h, Pixel fillWith) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width && h == height)
        return;
    std::vector<Pixel> next;
    reserveLarge(next, std::size_t(w) * std::size_t(h));
    next.resize(std::size_t(w) * std::size_t(h));
    const int keepW = std::min(w, width);
    const int keepH = std::min(h, height);
    // The kept part of each row and the fill after it go in bands over a few threads.
    forRowBands(h, std::size_t(w), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            Pixel* to = next.data() + std::size_t(y) * std::size_t(w);
            const int kept = y < keepH ? keepW : 0;
            if (kept > 0)
                std::copy_n(row(y), kept, to);
            std::fill(to + kept, to + w, fillWith);
        }
    });
    // The fields change last because row() needs the old width while the bands copy. Growing 2x2
    // to 3x3 copies two pixels in each of rows 0 and 1 and fills the rest.
    pixels.swap(next);
    width = w;
    height = h;
}

} // namespace platform
