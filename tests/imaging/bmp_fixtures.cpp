/*
 * Turns a bitmap spec laid out for the 40-byte bottom-up header into a file with another
 * information header, and moves test files to and from disk. The information header is made first,
 * then the colours and rows are rearranged to suit it, and the parts are joined in file order. The
 * pixel offset and the total size are filled in as the joined length reaches them.
 */
#include "bmp_fixtures.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace imaging_test {

namespace {

// The 12-byte header has a layout of its own; other sizes are the 40-byte layout cut short or
// padded with zeros, so 16 bytes end right after the bit count.
std::vector<std::uint8_t> infoHeader(const BmpSpec& s, std::uint32_t headerSize, bool topDown) {
    std::vector<std::uint8_t> h(headerSize, 0);
    put(h, 0, headerSize, 4);
    if (headerSize == 12) {
        put(h, 4, std::uint32_t(s.width), 2);
        put(h, 6, std::uint32_t(s.height), 2);
        put(h, 8, 1, 2);
        put(h, 10, s.bits, 2);
        return h;
    }
    std::vector<std::uint8_t> full(std::max<std::size_t>(headerSize, 40), 0);
    put(full, 0, headerSize, 4);
    put(full, 4, std::uint32_t(s.width), 4);
    put(full, 8, std::uint32_t(topDown ? -s.height : s.height), 4);
    put(full, 12, 1, 2);
    put(full, 14, s.bits, 2);
    put(full, 16, s.compression, 4);
    put(full, 20, s.sizeImage, 4);
    put(full, 24, 2835, 4);
    put(full, 28, 2835, 4);
    put(full, 32, s.clrUsed, 4);
    std::copy_n(full.begin(), std::min<std::size_t>(headerSize, full.size()), h.begin());
    return h;
}

} // namespace

std::vector<std::uint8_t> makeBmpWithHeader(const BmpSpec& s, std::uint32_t headerSize,
                                            bool topDown) {
    std::vector<std::uint8_t> header = infoHeader(s, headerSize, topDown);
    std::vector<std::uint8_t> colours = s.colours;
    const bool successor =
        headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
    // With a 64-byte header, compression 3 means Huffman data, so nothing is moved there.
    // Elsewhere the masks go to offset 40 and leave the colours, or the file would hold them
    // twice.
    const bool masksInHeader = successor && s.compression == 3;
    if (masksInHeader) {
        std::copy_n(colours.begin(), 12, header.begin() + 40);
        colours.erase(colours.begin(), colours.begin() + 12);
    }
    if (headerSize == 12) { // blue, green, red without the fourth byte
        std::vector<std::uint8_t> triples;
        for (std::size_t i = 0; i + 4 <= colours.size(); i += 4)
            triples.insert(triples.end(), colours.begin() + std::ptrdiff_t(i),
                           colours.begin() + std::ptrdiff_t(i + 3));
        colours = triples;
    }
    std::vector<std::uint8_t> pixels = s.pixels;
    if (topDown) {
        const std::size_t row = rowBytes(s.bits, s.width);
        // Row y lands y + 1 rows before the end, so the pixels must fill exactly height rows.
        for (std::size_t y = 0; y < std::size_t(s.height); ++y)
            std::copy_n(s.pixels.begin() + std::ptrdiff_t(y * row), row,
                        pixels.end() - std::ptrdiff_t((y + 1) * row));
    }
    std::vector<std::uint8_t> f(14, 0);
    f[0] = 'B';
    f[1] = 'M';
    f.insert(f.end(), header.begin(), header.end());
    f.insert(f.end(), colours.begin(), colours.end());
    // The length before the pixels are added is their offset.
    put(f, 10, std::uint32_t(f.size()), 4);
    f.insert(f.end(), pixels.begin(), pixels.end());
    put(f, 2, std::uint32_t(f.size()), 4);
    return f;
}

std::string ScratchFolder::write(const std::string& name,
                                 const std::vector<std::uint8_t>& bytes) const {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace imaging_test
