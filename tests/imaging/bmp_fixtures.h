#pragma once
// Bitmap files built byte by byte for the reader's tests, and a scratch folder for them.
#include "support/BitmapFile.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imaging_test {

using testsupport::BmpSpec;
using testsupport::makeBmp;
using testsupport::put;
using testsupport::rowBytes;

// A plain file: pixels filled with a running pattern, colour table of COLORCOUNT entries.
inline BmpSpec plainSpec(int width, int height, int bits) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.bits = std::uint16_t(bits);
    const int colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    for (int i = 0; i < colours * 4; ++i)
        s.colours.push_back(std::uint8_t(i * 7 + 1));
    s.pixels.resize(rowBytes(bits, width) * std::size_t(height));
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = std::uint8_t(i * 13 + 5);
    return s;
}

// The file of a plain 40-byte bottom-up spec under another information header: 12 bytes (OS/2
// 1.x: 16-bit sides, 3-byte colour entries), 16 to 64 bytes (OS/2 2.x), or the 40-byte header's
// successors of 52, 56, 108 and 124 bytes, which carry bit-field masks in the header itself.
// Top-down files store the rows in the other order under a negative height.
std::vector<std::uint8_t> makeBmpWithHeader(const BmpSpec& s, std::uint32_t headerSize,
                                            bool topDown);

class ScratchFolder {
public:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    testsupport::TempFolder dir_{"imaging"};
};

std::vector<std::uint8_t> readBytes(const std::string& path);

} // namespace imaging_test
