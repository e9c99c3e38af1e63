// The object stand-in: when a picture file is whole, and the name of the copy.
#include "info/OleClient.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low n bytes of v at offset at, lowest byte first: 54 in 4 bytes becomes 36 00 00 00
// in hex. The buffer grows with zeros as needed, so header fields that no call writes read as 0.
void put(Bytes& b, std::size_t at, std::uint32_t v, int n) {
    if (b.size() < at + std::size_t(n))
        b.resize(at + std::size_t(n));
    for (int i = 0; i < n; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// A bitmap file header with an information header of `headerSize` bytes, padded to `size`.
Bytes bitmap(std::uint32_t headerSize, int w, int h, int bits, std::uint32_t compression,
             std::uint32_t sizeImage, std::size_t size) {
    Bytes b{'B', 'M'};
    // The size field repeats the real length even for the short files: the one a byte short says
    // 181 and has 181 bytes. Only the picture's dimensions or sizeImage can show that pixels are
    // missing.
    put(b, 2, std::uint32_t(size), 4);
    put(b, 10, 14 + headerSize, 4);
    put(b, 14, headerSize, 4);
    // The 12-byte header holds width and height in 2 bytes each and has no fields for compression
    // and sizeImage, so those two arguments are dropped here.
    if (headerSize == 12) {
        put(b, 18, std::uint32_t(w), 2);
        put(b, 20, std::uint32_t(h), 2);
        put(b, 24, std::uint32_t(bits), 2);
    } else {
        put(b, 18, std::uint32_t(w), 4);
        put(b, 22, std::uint32_t(h), 4);
        put(b, 28, std::uint32_t(bits), 2);
        put(b, 30, compression, 4);
        put(b, 34, sizeImage, 4);
    }
    // Adds zero bytes as pixels or cuts what was written: with size 20, the width keeps its first
    // 2 bytes and everything after it is gone.
    b.resize(size);
    return b;
}

// The filler byte 0x11 occurs in none of the end marks, so a file given an empty tail cannot seem
// to end properly.
Bytes withTail(std::string head, std::string tail, std::size_t middle = 40) {
    std::string s = head + std::string(middle, '\x11') + tail;
    return Bytes(s.begin(), s.end());
}

TEST(PictureFile, WholeFilesAreToldFromPiecesOfThem) {
    const std::string png = "\x89PNG\r\n\x1a\n";
    // The length is given because the text begins with zero bytes, at which a plain C string would
    // end.
    const std::string iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    struct Case {
        const char* what;
        Bytes bytes;
        bool whole;
    };
    // 10 x 4 at 24 bits: rows of 32 bytes, 128 bytes of pixels after 54 header bytes.
    const std::vector<Case> cases{
        {"bitmap, whole", bitmap(40, 10, 4, 24, 0, 0, 54 + 128), true},
        {"bitmap, a byte short", bitmap(40, 10, 4, 24, 0, 0, 54 + 127), false},
        {"bitmap, top-down rows", bitmap(40, 10, -4, 24, 0, 0, 54 + 128), true},
        {"bitmap, header only", bitmap(40, 10, 4, 24, 0, 0, 54), false},
        {"bitmap, cut in the header", bitmap(40, 10, 4, 24, 0, 0, 20), false},
        {"bitmap, 124-byte header", bitmap(124, 10, 4, 32, 3, 0, 138 + 160), true},
        {"bitmap, core header", bitmap(12, 10, 4, 24, 0, 0, 26 + 128), true},
        {"bitmap, run-length, whole", bitmap(40, 10, 4, 8, 1, 30, 54 + 30), true},
        {"bitmap, run-length, short", bitmap(40, 10, 4, 8, 1, 30, 54 + 29), false},
        {"png, whole", withTail(png, iend), true},
        {"png, cut", withTail(png, ""), false},
        {"jpeg, whole", withTail("\xFF\xD8\xFF\xE0", "\xFF\xD9"), true},
        {"jpeg, cut", withTail("\xFF\xD8\xFF\xE0", ""), false},
        {"gif, whole", withTail("GIF89a", ";"), true},
        {"gif, cut", withTail("GIF89a", ""), false},
        {"other format", withTail("II*", ""), true},
        {"empty", {}, false},
    };
    // The run-length pair shows that sizeImage decides for compressed pixels: plain rows would
    // need 4 x 12 = 48 bytes, yet 30 are enough and 29 are not.
    for (const Case& c : cases)
        EXPECT_EQ(info::pictureFileComplete(c.bytes), c.whole) << c.what;
}

TEST(PictureFile, TheCopyIsNamedAfterTheTitleWithinOneFileName) {
    EXPECT_EQ(info::objectFileName("a.jpg の印刷"), "a.jpg の印刷.bmp");
    // 84 three-byte characters: cut before the one that would not fit whole.
    std::string title;
    for (int i = 0; i < 84; ++i)
        title += "加";
    // The title has 252 bytes, and ".bmp" would make it 256, one above the limit of 255. Cutting
    // at 251 bytes would split the last character, so 83 characters remain: 249 + 4 = 253 bytes.
    const std::string name = info::objectFileName(title);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name, title.substr(0, 249) + ".bmp");
}

} // namespace
