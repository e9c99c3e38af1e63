#pragma once
// Nearest-neighbour sampling of the scaling routines: one single-precision factor per axis,
// one multiplication per target column or row.
#include <cstdint>

namespace imaging {

// source ÷ target, rounded to single precision as it is stored.
inline float scaleFactor(int source, int target) {
    return float(double(source) / double(target));
}

// Source column (or row) of target column i: the integer part of the stored factor times i.
// The product is formed in double precision: 1.39999998 x 5 must stay below 7.
inline int sourcePosition(float factor, int i) {
    return int(double(factor) * double(i));
}

} // namespace imaging
