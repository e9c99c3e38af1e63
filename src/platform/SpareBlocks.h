#pragma once
// Pixel blocks of released large bitmaps, kept for the next ones. A fresh block of many
// megabytes costs its page faults again; a kept one is already mapped.
#include "platform/Surface.h"

#include <vector>

namespace platform {

class SpareBlocks {
public:
    // Keeps a large block, dropping the oldest kept one when full; small blocks are let go.
    void keep(std::vector<Pixel>&& block);
    // A bitmap surface, black unless the caller overwrites every pixel at once: then the rows of
    // a kept block keep what they held.
    Surface surface(int width, int height, bool overwritten = false);

private:
    std::vector<Pixel> block(std::size_t n);

    std::vector<std::vector<Pixel>> blocks_;
};

} // namespace platform
