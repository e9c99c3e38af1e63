#pragma once
// Thumbnails made from a decoder's YUV planes: each plane reduced by block averages, then the
// small picture converted to RGB by libavif, so that a thumbnail never holds the whole picture
// in RGB (nor libheif's slow conversion of it).
#include "common/Plugin.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plugin::yuv {

// 8-bit planes as a decoder gives them, top row first: Y, then U and V subsampled by 2 to the
// power of xShift and yShift (0 for 4:4:4), or no U and V (nullptr) for a grey picture.
struct Planes {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::uint8_t* plane[3] = {};
    std::ptrdiff_t stride[3] = {};
    int xShift = 0;
    int yShift = 0;
};

// How the samples code colour: code points of ISO/IEC 23091-2.
struct Coding {
    int matrix = 6;    // BT.601
    int primaries = 1; // BT.709
    bool fullRange = true;
};

// The picture of the planes reduced k times (sides rounded up, each pixel its block's average) as
// rows of 8-bit RGB, 3 bytes a pixel; empty when libavif refuses or memory runs out.
std::vector<std::uint8_t> reducedRgb(const Planes& in, const Coding& coding, int k,
                                     std::int32_t& width, std::int32_t& height);

} // namespace plugin::yuv
