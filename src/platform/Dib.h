#pragma once
// Bitmap descriptions in the layout of the bitmap file format (little-endian, as on disk).
#include <cstdint>

namespace platform {

enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

struct RgbQuad {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};

struct BitmapInfoHeader { // 40 bytes
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: bottom-up rows
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = BI_RGB;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// A description: the 40-byte header and 256 colour entries (40 + 1024 bytes). With BI_BITFIELDS
// the red, green and blue masks stand in the first three colour entries, as in the file.
struct BitmapInfo {
    BitmapInfoHeader bmiHeader;
    RgbQuad bmiColors[256];
};
static_assert(sizeof(BitmapInfo) == 40 + 1024);

struct BitmapFileHeader { // 14 bytes on disk; read and written field by field
    std::uint16_t bfType = 0x4D42; // "BM"
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;
};

// Row bytes of an uncompressed bitmap: ((bit count x width + 31) div 32) x 4.
constexpr std::int64_t dibRowBytes(std::int64_t bitCount, std::int64_t width) {
    return ((bitCount * width + 31) / 32) * 4;
}

} // namespace platform
