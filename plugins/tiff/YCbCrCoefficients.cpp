/*
 * Corrects the colours of JPEG-compressed YCbCr whose coefficients are not Rec. 601's. The factory
 * of() reads the tags and yields a converter or nothing; convert() then undoes the Rec. 601 step
 * for each pixel and applies the file's coefficients and reference range.
 */
#include "tiff/YCbCrCoefficients.h"

#include <algorithm>
#include <cmath>

namespace plugin::tiff {

namespace {

std::uint32_t level(double v) {
    // Adding a half rounds to nearest; after the clamp the sum is at most 255.5, which truncates
    // to 255.
    return std::uint32_t(std::clamp(v, 0.0, 255.0) + 0.5);
}

} // namespace

std::optional<YCbCrCoefficients> YCbCrCoefficients::of(TIFF* t) {
    std::uint16_t compression = 0, photometric = 0;
    float* k = nullptr;
    float* ref = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JPEG || !TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) ||
        photometric != PHOTOMETRIC_YCBCR || !TIFFGetField(t, TIFFTAG_YCBCRCOEFFICIENTS, &k) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_REFERENCEBLACKWHITE, &ref))
        return std::nullopt;
    const float rec601[3] = {0.299f, 0.587f, 0.114f};
    // The tolerance absorbs the rounding of coefficients stored as fractions.
    if (std::equal(k, k + 3, rec601, [](float a, float b) { return std::abs(a - b) < 1e-4f; }))
        return std::nullopt;
    YCbCrCoefficients c;
    c.kr_ = k[0], c.kg_ = k[1], c.kb_ = k[2];
    for (int i = 0; i < 3; ++i) {
        c.black_[i] = ref[2 * i];
        // Luma black 16 and white 235 give 255 / 219, about 1.164. Equal references divide by
        // zero, and the infinite result is turned down below.
        c.scale_[i] = (i == 0 ? 255.0 : 127.0) / (double(ref[2 * i + 1]) - ref[2 * i]);
        if (!std::isfinite(c.scale_[i]))
            return std::nullopt;
    }
    // Green is divided by kg_ in convert(); the negated test also turns away NaN.
    if (!(c.kg_ > 0) || !std::isfinite(c.kr_ + c.kb_))
        return std::nullopt;
    return c;
}

void YCbCrCoefficients::convert(std::uint32_t* row, std::uint32_t width) const {
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t p = row[x];
        const double r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
        // The stored samples, as libjpeg read them.
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        const double cb = 128 + (b - y) / 1.772, cr = 128 + (r - y) / 1.402;
        // Their colour by the file's values.
        const double l = (y - black_[0]) * scale_[0];
        const double u = (cb - black_[1]) * scale_[1], v = (cr - black_[2]) * scale_[2];
        const double red = l + (2 - 2 * kr_) * v, blue = l + (2 - 2 * kb_) * u;
        // Luma is the weighted sum of the three colours, so green is what remains. Red and blue
        // enter unclamped; clamping them first would shift green.
        const double green = (l - kr_ * red - kb_ * blue) / kg_;
        row[x] = (p & 0xFF000000u) | level(blue) << 16 | level(green) << 8 | level(red);
    }
}

} // namespace plugin::tiff
