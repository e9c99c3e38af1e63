/*
 * Makes test pictures in memory, turns them into PNG files with ImageMagick's convert, and offers
 * the helpers that run encoders, read their output back and compare colours within a tolerance.
 * Pictures pass through an intermediate PAM file, which carries the alpha channel to convert.
 */
#include "plugins/common_tools.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace plugintest {

Source quadrants(int width, int height) {
    Source s{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With an odd size the right and bottom parts get the extra pixel: width 5 splits into
            // 2 and 3.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            s.argb.push_back(bottom ? (right ? 0xFFFFFFFF : 0xFF0000FF)
                                    : (right ? 0xFF00FF00 : 0xFFFF0000));
        }
    return s;
}

// Both sides must be at least 2, since the divisors are width - 1 and height - 1; red and green
// then run from 0 to exactly 255.
Source gradient(int width, int height) {
    Source s{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.argb.push_back(0xFF000000u | std::uint32_t(x * 255 / (width - 1)) << 16 |
                             std::uint32_t(y * 255 / (height - 1)) << 8 |
                             std::uint32_t((x * 7 + y * 13) & 0xFF));
    return s;
}

std::string writePng(const std::string& folder, const std::string& name, const Source& source) {
    const std::string pam = folder + name + ".pam";
    {
        std::ofstream out(pam, std::ios::binary);
        out << "P7\nWIDTH " << source.width << "\nHEIGHT " << source.height
            << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        for (const std::uint32_t p : source.argb) {
            // PAM wants R, G, B, A: 0xFF00FF00 is written as 00 FF 00 FF.
            const char rgba[4] = {char(p >> 16), char(p >> 8), char(p), char(p >> 24)};
            out.write(rgba, 4);
        }
    }
    bool opaque = true;
    for (const std::uint32_t p : source.argb)
        opaque = opaque && (p >> 24) == 0xFF;
    const std::string png = folder + name + ".png";
    run("convert '" + pam + "' " + (opaque ? "PNG24:'" : "PNG32:'") + png + "'");
    return png;
}

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top byte is ignored, and the tolerance itself still passes: 0xF0 and 0xFF match at 15, not
// at 14.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (const int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

} // namespace plugintest
