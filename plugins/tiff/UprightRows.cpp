/*
 * Moves the stored rows of a TIFF to their upright places. The reader asks row() for a buffer,
 * fills it and reports it to done(). For orientations 1 and 4 that buffer is the picture's own
 * row; for the others it is a slot in a band that placeBand() empties into the picture. Slots are
 * reused every 64 rows, so rows must come in order, each one completed.
 */
#include "tiff/UprightRows.h"

#include <algorithm>
#include <cstring>

namespace plugin::tiff {

namespace {

constexpr std::uint32_t BandRows = 64;

bool direct(int orientation) {
    return orientation == 1 || orientation == 4;
}

void copyPixel(std::uint8_t* to, const std::uint8_t* from) {
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
}

} // namespace

UprightRows::UprightRows(Picture& picture, int orientation)
    : picture_(picture), orientation_(orientation) {
    const bool turned = orientation >= 5;
    // The picture already has its upright size, so for orientations 5 to 8 the stored width is its
    // height.
    storedWidth_ = std::uint32_t(turned ? picture.height() : picture.width());
    storedHeight_ = std::uint32_t(turned ? picture.width() : picture.height());
    if (!direct(orientation))
        band_.resize(std::size_t(storedWidth_) * 3 * std::min(BandRows, storedHeight_));
}

std::uint8_t* UprightRows::row(std::uint32_t y) {
    if (orientation_ == 1)
        return picture_.row(std::int32_t(y));
    if (orientation_ == 4)
        return picture_.row(std::int32_t(storedHeight_ - 1 - y));
    return band_.data() + std::size_t(y % BandRows) * storedWidth_ * 3;
}

void UprightRows::done(std::uint32_t y) {
    // The last band may be short: with 100 stored rows, row 63 places rows 0 to 63 and row 99
    // places the 36 from row 64.
    if (!direct(orientation_) && (y % BandRows == BandRows - 1 || y == storedHeight_ - 1))
        placeBand(y - y % BandRows, y % BandRows + 1);
}

// Stored pixel (x, y) goes to the upright place EXIF gives its orientation: mirrored (2),
// upside down (3, 4), or with rows and columns traded (5 to 8).
void UprightRows::placeBand(std::uint32_t first, std::uint32_t count) {
    const int o = orientation_;
    const std::size_t stride = std::size_t(storedWidth_) * 3;
    const auto w = std::uint32_t(picture_.width());
    const auto h = std::uint32_t(picture_.height());
    if (o == 2 || o == 3) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t y = o == 3 ? h - 1 - (first + i) : first + i;
            const std::uint8_t* src = band_.data() + i * stride;
            std::uint8_t* dst = picture_.row(std::int32_t(y));
            for (std::uint32_t x = 0; x < w; ++x)
                copyPixel(dst + 3 * std::size_t(w - 1 - x), src + 3 * std::size_t(x));
        }
        return;
    }
    // Stored row y becomes upright column y (5, 8) or w - 1 - y (6, 7); stored column x upright
    // row x (5, 6) or h - 1 - x (7, 8).
    for (std::uint32_t x = 0; x < storedWidth_; ++x) {
        std::uint8_t* dst = picture_.row(std::int32_t(o == 5 || o == 6 ? x : h - 1 - x));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t y = first + i;
            const std::uint32_t column = o == 5 || o == 8 ? y : w - 1 - y;
            copyPixel(dst + 3 * std::size_t(column),
                      band_.data() + i * stride + 3 * std::size_t(x));
        }
    }
}

} // namespace plugin::tiff
