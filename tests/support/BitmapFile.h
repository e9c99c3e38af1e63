#pragma once
// Bitmap files built byte by byte for the tests: the file header and a 40-byte information
// header from a spec, then the colour-table bytes and the pixel bytes as given.
#include <cstdint>
#include <vector>

namespace testsupport {

struct BmpSpec {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
    std::int32_t pelsPerMeter = 2835;
    std::uint32_t headerSize = 40;     // written as given; the fields stay where 40 bytes has them
    std::vector<std::uint8_t> colours; // colour-table bytes right after the header
    std::size_t gap = 0;               // bytes between the colour table and the pixels
    std::vector<std::uint8_t> pixels;
    char signature[2] = {'B', 'M'};
    std::int64_t offBits = -1; // -1: where the pixels are put
};

// Writes `bytes` bytes of value at `at`, lowest byte first.
inline void put(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// Bytes of an uncompressed row, padded to whole 32-bit words.
inline std::size_t rowBytes(int bits, int width) {
    return std::size_t((bits * width + 31) / 32) * 4;
}

inline std::vector<std::uint8_t> makeBmp(const BmpSpec& s) {
    const std::size_t pixelAt = 54 + s.colours.size() + s.gap;
    std::vector<std::uint8_t> f(pixelAt, 0);
    f[0] = std::uint8_t(s.signature[0]);
    f[1] = std::uint8_t(s.signature[1]);
    put(f, 2, std::uint32_t(pixelAt + s.pixels.size()), 4);
    put(f, 10, std::uint32_t(s.offBits >= 0 ? s.offBits : std::int64_t(pixelAt)), 4);
    put(f, 14, s.headerSize, 4);
    put(f, 18, std::uint32_t(s.width), 4);
    put(f, 22, std::uint32_t(s.height), 4);
    put(f, 26, 1, 2);
    put(f, 28, s.bits, 2);
    put(f, 30, s.compression, 4);
    put(f, 34, s.sizeImage, 4);
    put(f, 38, std::uint32_t(s.pelsPerMeter), 4);
    put(f, 42, std::uint32_t(s.pelsPerMeter), 4);
    put(f, 46, s.clrUsed, 4);
    std::copy(s.colours.begin(), s.colours.end(), f.begin() + 54);
    f.insert(f.end(), s.pixels.begin(), s.pixels.end());
    return f;
}

} // namespace testsupport
