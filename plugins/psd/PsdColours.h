#pragma once
// Colours of the modes that are not stored as display values: 32-bit documents hold linear
// light, Lab documents CIE L*a*b* under the D50 white. Both are shown as sRGB.
#include <cstdint>

namespace plugin::psd {

// A linear value (0 black, 1 white; beyond is clamped) as an 8-bit sRGB level.
std::uint8_t encodeLinear(double v);

struct LabSample {
    double lightness = 0; // L* / 100: 0 to 1
    double a = 0, b = 0;  // a*, b*: about -128 to 127
};

// The sRGB colour (blue, green, red) of a Lab sample; colours outside sRGB are clamped.
void labToBgr(const LabSample& lab, std::uint8_t* bgr);

} // namespace plugin::psd
