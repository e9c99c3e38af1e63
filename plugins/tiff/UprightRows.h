#pragma once
// The rows of a TIFF as stored, put where the upright picture has them: the Orientation tag
// (1 to 8, as EXIF counts them) may store the picture mirrored, upside down or turned by a
// quarter. Rows upright or only upside down go straight into the picture; the others pass
// through a band of stored rows.
#include "common/Picture.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace plugin::tiff {

// Width and height of the upright picture of a stored w x h.
inline void uprightSize(int orientation, std::uint32_t& w, std::uint32_t& h) {
    if (orientation >= 5)
        std::swap(w, h);
}

class UprightRows {
public:
    // The picture is created upright and 24 bits deep by the caller.
    UprightRows(Picture& picture, int orientation);

    // Where stored row y (counted from the top) is written: blue, green, red, as many pixels as
    // a stored row has. Rows are written in order.
    std::uint8_t* row(std::uint32_t y);
    // Stored row y is complete.
    void done(std::uint32_t y);

private:
    void placeBand(std::uint32_t first, std::uint32_t count);

    Picture& picture_;
    int orientation_;
    std::uint32_t storedWidth_, storedHeight_;
    std::vector<std::uint8_t> band_;
};

} // namespace plugin::tiff
