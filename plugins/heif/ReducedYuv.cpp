/*
 * Shrinks a decoder's YUV planes before any colour conversion, so the conversion runs on the small
 * picture alone. reducedRgb works out the reduced size, has libavif allocate an image of it and
 * lets reducePlane fill each plane. Chroma is reduced to the same size as luma, so the image is
 * 4:4:4 whatever the source's subsampling. libavif then writes RGB into a vector that the caller
 * receives.
 */
#include "heif/ReducedYuv.h"

#include <algorithm>
#include <avif/avif.h>
#include <memory>
#include <new>

namespace plugin::yuv {

namespace {

struct ImageEnd {
    void operator()(avifImage* i) const { avifImageDestroy(i); }
};

// One plane of `in` reduced into `out` (w x h): each output pixel averages the source samples
// under its k x k block of the picture, the block's sides shifted down for subsampled planes.
void reducePlane(const std::uint8_t* src, std::ptrdiff_t stride, std::int32_t srcWidth,
                 std::int32_t srcHeight, int k, int xShift, int yShift, std::uint8_t* out,
                 std::ptrdiff_t outStride, std::int32_t w, std::int32_t h) {
    const auto first = [](std::int64_t at, int shift) { return std::int32_t(at >> shift); };
    const auto end = [](std::int64_t at, int shift) {
        // Rounds up where first rounds down, so neighbouring blocks may share a chroma sample:
        // with k = 3 and a shift of 1, pixels 0-2 take samples 0 and 1, pixels 3-5 take samples 1
        // and 2.
        return std::int32_t((at + (std::int64_t(1) << shift) - 1) >> shift);
    };
    const std::int32_t pw = end(srcWidth, xShift), ph = end(srcHeight, yShift);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::int32_t y0 = first(std::int64_t(y) * k, yShift);
        const std::int32_t y1 =
            std::min(ph, end(std::min<std::int64_t>(srcHeight, (y + 1) * k), yShift));
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t x0 = first(std::int64_t(x) * k, xShift);
            const std::int32_t x1 =
                std::min(pw, end(std::min<std::int64_t>(srcWidth, (x + 1) * k), xShift));
            std::uint32_t sum = 0;
            for (std::int32_t sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row = src + sy * stride;
                for (std::int32_t sx = x0; sx < x1; ++sx)
                    sum += row[sx];
            }
            // Above zero as long as w and h are the source's sides divided by k and rounded up,
            // since each block then starts inside the picture. Adding n / 2 rounds to nearest:
            // four samples with a sum of 10 give 12 / 4 = 3.
            const auto n = std::uint32_t((y1 - y0) * (x1 - x0));
            out[y * outStride + x] = std::uint8_t((sum + n / 2) / n);
        }
    }
}

} // namespace

std::vector<std::uint8_t> reducedRgb(const Planes& in, const Coding& coding, int k,
                                     std::int32_t& width, std::int32_t& height) {
    // Both sides are set before any step that can fail, so they change even when the result is
    // empty. 1001 pixels reduced by 4 give 251.
    width = (in.width + k - 1) / k;
    height = (in.height + k - 1) / k;
    const bool grey = in.plane[1] == nullptr || in.plane[2] == nullptr;
    const std::unique_ptr<avifImage, ImageEnd> small(
        avifImageCreate(std::uint32_t(width), std::uint32_t(height), 8,
                        grey ? AVIF_PIXEL_FORMAT_YUV400 : AVIF_PIXEL_FORMAT_YUV444));
    if (!small)
        return {};
    small->matrixCoefficients = avifMatrixCoefficients(coding.matrix);
    small->colorPrimaries = avifColorPrimaries(coding.primaries);
    small->yuvRange = coding.fullRange ? AVIF_RANGE_FULL : AVIF_RANGE_LIMITED;
    if (avifImageAllocatePlanes(small.get(), AVIF_PLANES_YUV) != AVIF_RESULT_OK)
        return {};
    for (int p = 0; p < (grey ? 1 : 3); ++p) {
        const int xs = p == 0 ? 0 : in.xShift, ys = p == 0 ? 0 : in.yShift;
        reducePlane(in.plane[p], in.stride[p], in.width, in.height, k, xs, ys, small->yuvPlanes[p],
                    std::ptrdiff_t(small->yuvRowBytes[p]), width, height);
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, small.get());
    rgb.depth = 8;
    rgb.format = AVIF_RGB_FORMAT_RGB;
    // Rows follow each other without padding.
    rgb.rowBytes = std::uint32_t(width) * 3;
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(std::size_t(rgb.rowBytes) * std::size_t(height));
    } catch (const std::bad_alloc&) {
        return {};
    }
    rgb.pixels = pixels.data();
    if (avifImageYUVToRGB(small.get(), &rgb) != AVIF_RESULT_OK)
        return {};
    return pixels;
}

} // namespace plugin::yuv
