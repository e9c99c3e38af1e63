#pragma once
// Colour profiles of pictures, through lcms2: the samples of a picture with an embedded profile
// (or its description by gamma and chromaticities, or by code points) turned into sRGB, and sRGB
// pictures turned into the display's profile. One transform per profile and layout is made and
// kept; a picture that needs none (no profile, sRGB itself, a broken or unfitting profile) gets
// an empty conversion and costs nothing. Grey levels and transforms between matrix-shaper
// profiles are looked up in tables rather than taken through lcms2 pixel by pixel. The plug-ins
// link this file too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace imglib::colour {

// How a picture's samples lie in memory, 8 bits each.
enum class Layout {
    Bgr,          // rows of 24-bit bitmaps
    Rgb,          //
    Rgba,         // alpha passes through untouched
    Bgrx,         // colour table entries and 32-bit surfaces: the fourth byte passes through
    Grey,         // stays grey, on the sRGB tone curve
    MonoRgb,      // a grey picture decoded as Rgb or Rgba (each pixel's three alike): a grey
    MonoRgba,     // profile turns every colour sample as a grey level, a colour one as Rgb(a)
    Cmyk,         // input only
    CmykInverted, // input only: 255 is no ink (Adobe's JPEGs)
    Lab,          // input only: CIE L*a*b* (D50), a and b offset by 128
};

struct Transform;

class Conversion {
public:
    Conversion() = default;

    // A profile embedded in a file, for samples of layout `in` converted into layout `out`.
    static Conversion fromIcc(std::span<const std::uint8_t> profile, Layout in, Layout out);
    static Conversion fromIcc(std::span<const std::uint8_t> profile, Layout layout) {
        return fromIcc(profile, layout, layout);
    }

    // xy chromaticities of the white point and of the red, green and blue primaries.
    struct Chromaticities {
        double white[2], red[2], green[2], blue[2];
    };
    // Samples that decode as value^exponent (PNG's gAMA of 1/2.2 gives 2.2), on the given
    // primaries, or on sRGB's when there are none. An exponent of 2.2 on sRGB's primaries is
    // taken as sRGB itself: the programs that write it mean sRGB.
    static Conversion fromGamma(double exponent, const Chromaticities* primaries, Layout layout);

    // The colour primaries and transfer characteristics of ITU-T H.273 (PNG's cICP, HEIF's and
    // AVIF's nclx). High dynamic range transfers (PQ, HLG) are left alone.
    static Conversion fromCodePoints(int primaries, int transfer, Layout layout);

    // CIE L*a*b* samples (layout Lab, relative to D50 as in ICC profiles) into out.
    static Conversion fromLab(Layout out);

    // sRGB samples into the display's profile.
    static Conversion toDisplay(std::span<const std::uint8_t> profile, Layout layout);

    explicit operator bool() const { return transform_ != nullptr; }

    // count pixels converted in place (layouts that keep their size) or from src into dst.
    void convert(std::uint8_t* pixels, std::size_t count) const { convert(pixels, pixels, count); }
    void convert(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) const;
    // rows rows of width pixels, stride bytes apart, converted in place; large pictures in bands on
    // several threads.
    void convertRows(std::uint8_t* first, std::ptrdiff_t stride, int rows, int width) const;

private:
    explicit Conversion(std::shared_ptr<const Transform> t) : transform_(std::move(t)) {}

    std::shared_ptr<const Transform> transform_;
};

// Rows a decoder has finished, converted in place on helper threads while it makes the next ones
// (pictures of a megapixel and more; smaller ones at once on the decoder's thread). The rows
// must stay where they are until finish(), which the destructor also calls.
class RowPipeline {
public:
    RowPipeline(Conversion conversion, int width, int height);
    ~RowPipeline();
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    void add(std::uint8_t* row);
    // Every row added so far converted.
    void finish();

private:
    struct Helpers;

    void dispatch();

    Conversion conversion_;
    int width_;
    std::vector<std::uint8_t*> band_;
    std::unique_ptr<Helpers> helpers_;
};

} // namespace imglib::colour
