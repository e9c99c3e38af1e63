#pragma once
// Bitmap files built byte by byte for the reader's tests, and a scratch folder for them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imaging_test {

struct BmpSpec {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint8_t> colours; // colour-table bytes right after the header
    std::size_t gap = 0;               // bytes between the colour table and the pixels
    std::vector<std::uint8_t> pixels;
    char signature[2] = {'B', 'M'};
    std::int64_t offBits = -1; // -1: where the pixels are put
};

inline void put(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v[at + i] = std::uint8_t(value >> (8 * i));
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
    put(f, 38, 2835, 4);
    put(f, 42, 2835, 4);
    put(f, 46, s.clrUsed, 4);
    std::copy(s.colours.begin(), s.colours.end(), f.begin() + 54);
    f.insert(f.end(), s.pixels.begin(), s.pixels.end());
    return f;
}

inline std::size_t rowBytes(int bits, int width) {
    return std::size_t((bits * width + 31) / 32) * 4;
}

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
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path dir_;
};

std::vector<std::uint8_t> readBytes(const std::string& path);

} // namespace imaging_test
