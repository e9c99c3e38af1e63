#include "imglib/ColourProfileShaper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace imglib::colour {

namespace {

using Matrix = std::array<double, 9>; // rows of three

constexpr cmsTagSignature Colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
constexpr cmsTagSignature Curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

bool matrixShaper(cmsHPROFILE p) {
    return cmsGetColorSpace(p) == cmsSigRgbData && cmsGetPCS(p) == cmsSigXYZData &&
           cmsIsMatrixShaper(p);
}

// The profile's linear RGB into XYZ (D50): its colorants as columns.
bool colorants(cmsHPROFILE p, Matrix& m) {
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, Colorants[c]));
        if (!xyz)
            return false;
        m[std::size_t(c)] = xyz->X;
        m[std::size_t(3 + c)] = xyz->Y;
        m[std::size_t(6 + c)] = xyz->Z;
    }
    return true;
}

bool invert(const Matrix& m, Matrix& out) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!(std::abs(det) > 1e-9))
        return false;
    out = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
           (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
           (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
           (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
           (m[0] * m[4] - m[1] * m[3]) / det};
    return true;
}

constexpr int Shift = 23 - Shaper::MantissaBits; // of a float's bits, to a table's place
constexpr std::uint32_t Half = 1u << (Shift - 1);
constexpr float Least = 1.0f / float(1 << Shaper::Octaves);

float fromBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The bits of the least linear light a table holds; the table's places count up from them.
std::uint32_t firstBits() {
    return std::bit_cast<std::uint32_t>(Least);
}

float unit(float v) {
    return v > 0 ? std::min(v, 1.0f) : 0.0f;
}

const cmsToneCurve* curveOf(cmsHPROFILE p, int c) {
    return static_cast<const cmsToneCurve*>(cmsReadTag(p, Curves[c]));
}

} // namespace

std::unique_ptr<Shaper> Shaper::make(cmsHPROFILE source, cmsHPROFILE target, RgbPlaces places) {
    Matrix from{}, to{}, toInverse{};
    if (!matrixShaper(source) || !matrixShaper(target) || !colorants(source, from) ||
        !colorants(target, to) || !invert(to, toInverse))
        return nullptr;
    std::unique_ptr<Shaper> s(new Shaper);
    s->places_ = places;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += toInverse[std::size_t(3 * r + k)] * from[std::size_t(3 * k + c)];
            s->matrix_[std::size_t(3 * r + c)] = float(v);
        }
    s->levels_.resize(3 * TableBytes);
    for (int c = 0; c < 3; ++c) {
        const cmsToneCurve* in = curveOf(source, c);
        const cmsToneCurve* out = curveOf(target, c);
        cmsToneCurve* back = out ? cmsReverseToneCurve(out) : nullptr;
        if (!in || !back) {
            if (back)
                cmsFreeToneCurve(back);
            return nullptr;
        }
        // A curve of a broken profile may give anything: every value is kept within [0, 1] (NaN
        // as 0), and lcms2's own transform has the last word on whether the tables are used.
        for (int v = 0; v < 256; ++v)
            s->linear_[std::size_t(c)][std::size_t(v)] =
                unit(cmsEvalToneCurveFloat(in, float(v) / 255));
        std::uint8_t* levels = s->levels_.data() + std::size_t(c) * TableBytes;
        for (std::size_t i = 0; i < TableBytes; ++i) // each at the middle of its span
            levels[i] = std::uint8_t(
                std::lround(unit(cmsEvalToneCurveFloat(
                                back, fromBits(firstBits() + std::uint32_t(i << Shift) + Half))) *
                            255));
        cmsFreeToneCurve(back);
        s->levelsOf_[std::size_t(c)] = levels;
        for (int k = 0; k < c; ++k) // the same curve: one table stays in the processor's cache
            if (std::memcmp(s->levelsOf_[std::size_t(k)], levels, TableBytes) == 0)
                s->levelsOf_[std::size_t(c)] = s->levelsOf_[std::size_t(k)];
    }
    return s;
}

void Shaper::convert(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) const {
    // Everything the loop reads in locals: the bytes it stores could alias the members.
    const RgbPlaces p = places_;
    const std::array<float, 9> m = matrix_;
    const float *red = linear_[0].data(), *green = linear_[1].data(), *blue = linear_[2].data();
    const std::uint8_t *toRed = levelsOf_[0], *toGreen = levelsOf_[1], *toBlue = levelsOf_[2];
    const std::uint32_t first = firstBits();
    const auto level = [first](const std::uint8_t* levels, float v) {
        const float within = std::min(1.0f, std::max(Least, v)); // NaN as Least
        return levels[(std::bit_cast<std::uint32_t>(within) - first) >> Shift];
    };
    if (src != dst)
        std::memcpy(dst, src, count * p.bytes);
    for (std::size_t i = 0; i < count; ++i, dst += p.bytes) {
        const float r = red[dst[p.red]], g = green[dst[p.green]], b = blue[dst[p.blue]];
        const std::uint8_t outRed = level(toRed, m[0] * r + m[1] * g + m[2] * b);
        const std::uint8_t outGreen = level(toGreen, m[3] * r + m[4] * g + m[5] * b);
        const std::uint8_t outBlue = level(toBlue, m[6] * r + m[7] * g + m[8] * b);
        dst[p.red] = outRed;
        dst[p.green] = outGreen;
        dst[p.blue] = outBlue;
    }
}

} // namespace imglib::colour
