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
    // Null when either profile is not an RGB matrix-shaper one.
    static std::unique_ptr<Shaper> make(cmsHPROFILE source, cmsHPROFILE target, RgbPlaces places);

    // count pixels from src into dst, which may be src.
    void convert(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) const;

private:
    static constexpr int Steps = 16384; // of linear light, for the target's curves

    Shaper() = default;

    RgbPlaces places_{};
    std::array<std::array<float, 256>, 3> linear_{}; // each channel's levels as linear light
    std::array<float, 9> matrix_{};                  // source's linear light into target's
    std::vector<std::uint8_t> levels_;               // (Steps + 1) levels of each channel
    std::array<const std::uint8_t*, 3> levelsOf_{};  // into levels_, shared where curves agree
};

} // namespace imglib::colour
