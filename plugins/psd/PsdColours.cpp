#include "psd/PsdColours.h"

#include <array>
#include <cmath>

namespace plugin::psd {

namespace {

constexpr int Steps = 16384; // linear values are looked up at this resolution

std::array<std::uint8_t, Steps + 1> makeTable() {
    std::array<std::uint8_t, Steps + 1> t{};
    for (int i = 0; i <= Steps; ++i) {
        const double v = double(i) / Steps;
        const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        t[std::size_t(i)] = std::uint8_t(std::lround(e * 255));
    }
    return t;
}

// The inverse of the CIE lightness function.
double unbend(double t) {
    constexpr double edge = 6.0 / 29;
    return t > edge ? t * t * t : 3 * edge * edge * (t - 4.0 / 29);
}

} // namespace

std::uint8_t encodeLinear(double v) {
    static const std::array<std::uint8_t, Steps + 1> table = makeTable();
    if (!(v > 0)) // NaN too
        return 0;
    return v >= 1 ? 255 : table[std::size_t(std::lround(v * Steps))];
}

void labToBgr(const LabSample& lab, std::uint8_t* bgr) {
    const double fy = (lab.lightness * 100 + 16) / 116;
    const double x = 0.96422 * unbend(fy + lab.a / 500);
    const double y = unbend(fy);
    const double z = 0.82521 * unbend(fy - lab.b / 200);
    // XYZ under D50 to linear sRGB, adapted to its D65 white (Bradford).
    const double r = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    const double g = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    const double b = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    bgr[0] = encodeLinear(b);
    bgr[1] = encodeLinear(g);
    bgr[2] = encodeLinear(r);
}

} // namespace plugin::psd
