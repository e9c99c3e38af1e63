#include "platform/SpareBlocks.h"

#include "platform/DibPixels.h"
#include "platform/LargeBlocks.h"

#include <algorithm>

namespace platform {

namespace {

// Blocks of at least this many pixels are kept for reuse, at most MaxSpareBlocks of them (the
// image window's picture and its shown copy).
constexpr std::size_t SpareBlockPixels = std::size_t(1) << 21;
constexpr std::size_t MaxSpareBlocks = 2;
constexpr Pixel Black = 0xFF000000u;

} // namespace

void SpareBlocks::keep(std::vector<Pixel>&& block) {
    if (block.capacity() < SpareBlockPixels)
        return;
    if (blocks_.size() == MaxSpareBlocks)
        blocks_.erase(blocks_.begin());
    blocks_.push_back(std::move(block));
}

// A kept block that holds n pixels without wasting more than half of itself; else a new one
// with huge pages asked for before its first touch.
std::vector<Pixel> SpareBlocks::block(std::size_t n) {
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
        if (n >= SpareBlockPixels && it->capacity() >= n && it->capacity() / 2 <= n) {
            std::vector<Pixel> kept = std::move(*it);
            blocks_.erase(it);
            return kept;
        }
    std::vector<Pixel> fresh;
    reserveLarge(fresh, n);
    return fresh;
}

Surface SpareBlocks::surface(int width, int height, bool overwritten) {
    Surface s;
    s.width = width;
    s.height = height;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    s.pixels = block(n);
    // The rows a kept block already maps are filled in bands; the rest grows as a new block.
    const int keptRows = int(std::min<std::size_t>(s.pixels.size() / std::size_t(width), height));
    s.pixels.resize(std::size_t(keptRows) * std::size_t(width));
    if (!overwritten)
        forRowBands(keptRows, std::size_t(width),
                    [&](int first, int end) { std::fill(s.row(first), s.row(end), Black); });
    s.pixels.resize(n, Black);
    return s;
}

} // namespace platform
