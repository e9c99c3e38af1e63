#pragma once
// JPEG-compressed YCbCr with coefficients other than Rec. 601's (Rec. 709 and others): libtiff's
// RGBA interface has libjpeg convert such strips, by Rec. 601 and without the file's reference
// black and white. Their colours are turned back into the stored luma and chroma (libjpeg's
// conversion is exact to rounding) and converted again with the file's own values.
#include "tiff/TiffFile.h"

#include <optional>

namespace plugin::tiff {

class YCbCrCoefficients {
public:
    // The conversion for the directory; none where libjpeg's is already right.
    static std::optional<YCbCrCoefficients> of(TIFF* t);

    // A row of libtiff's ABGR pixels, converted in place (alpha stays).
    void convert(std::uint32_t* row, std::uint32_t width) const;

private:
    double kr_ = 0, kg_ = 0, kb_ = 0;
    double black_[3] = {};
    double scale_[3] = {};
};

} // namespace plugin::tiff
