/*
 * Builds the program's bitmap files from its own pixel maps and writes them to its folder. Each
 * map becomes a canvas of colour codes, which serve directly as palette indices; encodeBmp4 packs
 * them into an uncompressed 4-bit BMP. The background is not painted into the pixels but set as
 * the colour of one palette entry, so the same kind of art can sit on different backgrounds.
 */
#include "ui/resources/DeliveredFiles.h"

#include "platform/Files.h"
#include "ui/resources/CodeCanvas.h"
#include "ui/resources/PixelMaps.h"
#include "ui/resources/Resources.h"
#include "ui/resources/Shades.h"

#include <stdexcept>

namespace ui::resources {

namespace {

// File header, info header and 16 palette entries of 4 bytes: 118 bytes, which is also the offset
// of the first pixel.
constexpr std::uint32_t kHeaderBytes = 14 + 40 + 16 * 4;

// Low byte first, as BMP requires: 0x4D42 is written as 42 4D, the letters BM.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(v >> shift));
}

// A ColorRef has red in its lowest byte, while the quad is filled blue first.
platform::RgbQuad quadOf(platform::ColorRef c) {
    return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 0};
}

// The colour codes as colour entries, entry 7 (otherwise the unused magenta) the background.
std::array<platform::RgbQuad, 16> colourTableWithBackground(platform::ColorRef background) {
    std::array<platform::RgbQuad, 16> table;
    for (int i = 0; i < 16; ++i)
        table[std::size_t(i)] = quadOf(colourOfCode(i));
    table[kBackgroundEntry] = quadOf(background);
    return table;
}

DeliveredFile drawnFile(std::string_view fileName, std::string_view mapName,
                        platform::ColorRef background) {
    // Dots in the map become the background entry, so they show whatever colour that entry is
    // given.
    const CodeCanvas picture = fromPixelMap(pixelMap(mapName), kBackgroundEntry);
    return {fileName, encodeBmp4(picture.width, picture.height, picture.codes,
                                 colourTableWithBackground(background))};
}

} // namespace

std::vector<std::uint8_t> encodeBmp4(int width, int height,
                                     const std::vector<std::uint8_t>& indices,
                                     const std::array<platform::RgbQuad, 16>& colours) {
    if (width <= 0 || height <= 0 || indices.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("encodeBmp4: indices do not match the size");
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels need 3 bytes and take 4.
    const auto rowBytes = std::uint32_t(platform::dibRowBytes(4, width));
    const std::uint32_t imageBytes = rowBytes * std::uint32_t(height);
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderBytes + imageBytes);
    put16(out, 0x4D42);
    put32(out, kHeaderBytes + imageBytes);
    put32(out, 0);
    put32(out, kHeaderBytes);
    put32(out, 40);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));
    put16(out, 1);
    put16(out, 4);
    put32(out, platform::BI_RGB);
    put32(out, imageBytes);
    put32(out, 2835); // 72 dots per inch
    put32(out, 2835);
    put32(out, 16);
    put32(out, 16);
    for (const platform::RgbQuad& q : colours) {
        out.push_back(q.rgbBlue);
        out.push_back(q.rgbGreen);
        out.push_back(q.rgbRed);
        out.push_back(q.rgbReserved);
    }
    // A positive height in the header means the rows are stored from the bottom up.
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        const std::uint8_t* src = indices.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; x += 2) {
            const std::uint8_t hi = src[x] & 15;
            // The left pixel goes into the high half of the byte; an odd width leaves the last low
            // half 0.
            const std::uint8_t lo = x + 1 < width ? src[x + 1] & 15 : 0;
            out.push_back(std::uint8_t(hi << 4 | lo));
        }
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

std::vector<DeliveredFile> deliveredFiles() {
    std::vector<DeliveredFile> files;
    files.push_back(drawnFile("icbmp1.bmp", "icbmp1", kListBackColour));
    files.push_back(drawnFile("icjpg1.bmp", "icjpg1", kListBackColour));
    files.push_back(drawnFile("icoth1.bmp", "icoth1", kListBackColour));
    files.push_back(drawnFile("plugin1.bmp", "plugin1", kNoticeBannerColour));
    return files;
}

void writeDeliveredFiles(const std::string& programFolder) {
    // The name is appended as it stands, so programFolder must end with its separator.
    for (const DeliveredFile& file : deliveredFiles())
        platform::writeFileAtomic(programFolder + std::string(file.fileName), file.bytes);
}

} // namespace ui::resources
