#pragma once
// Transforms between two RGB matrix-shaper profiles (tone curves and a 3 x 3 matrix: the RGB
// profiles of cameras, editors and displays, and sRGB), evaluated from tables of lcms2's own
// curves. lcms2 takes every pixel through its formatters and pipeline by several calls, a few
// times slower than this loop, and the image window converts a whole photo as it opens it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <lcms2.h>
#include <memory>
#include <vector>

namespace imglib::colour {

// Where red, green and blue lie in a pixel of `bytes` bytes; the other bytes pass through.
struct RgbPlaces {
    std::size_t bytes;
    std::size_t red, green, blue;
};

class Shaper {
public:
    // The target's curves as levels of linear light by its float's exponent and first mantissa
    // bits, from 2^-Octaves to 1: as fine near black, where a pure gamma curve is steep, as
    // elsewhere, and found without a conversion to an integer.
    static constexpr int Octaves = 24;
    static constexpr int MantissaBits = 10;
    static constexpr std::size_t TableBytes = (std::size_t(Octaves) << MantissaBits) + 1;

    // Null when either profile is not an RGB matrix-shaper one.
    static std::unique_ptr<Shaper> make(cmsHPROFILE source, cmsHPROFILE target, RgbPlaces places);

    // count pixels from src into dst, which may be src.
    void convert(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) const;

private:
    Shaper() = default;

    RgbPlaces places_{};
    std::array<std::array<float, 256>, 3> linear_{}; // each channel's levels as linear light
    std::array<float, 9> matrix_{};                  // source's linear light into target's
    std::vector<std::uint8_t> levels_;               // TableBytes levels of each channel
    std::array<const std::uint8_t*, 3> levelsOf_{};  // into levels_, shared where curves agree
};

} // namespace imglib::colour
