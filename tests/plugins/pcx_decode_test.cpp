/*
 * Checks the PCX plugin on files assembled in memory, covering the packed and planar layouts from
 * 1 to 32 bits. pcxFile puts a 128-byte header before scan-line bytes that the case spells out,
 * packing them with pcxRuns on request, and withVgaPalette adds the 256-colour table at the end.
 * The expected pixels come from vga() and ega(), which mirror the palettes written, or are given
 * outright. Both the decoding and the truncation test walk through cases().
 */
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"

#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& pcx() {
    static const Plugin plugin("ifpcx.spi");
    return plugin;
}

// Run-length packets over the whole stream, so that runs cross scan lines.
Bytes pcxRuns(const Bytes& in) {
    Bytes out;
    for (std::size_t i = 0; i < in.size();) {
        std::size_t run = 1;
        // The count has only six bits beside the 0xC0 marker, hence the limit of 63.
        while (i + run < in.size() && run < 63 && in[i + run] == in[i])
            ++run;
        // A lone byte of 0xC0 or more would read as a count, so it gets a packet of its own: 7, 7,
        // 7, 7, 7, 200 becomes C5 07 C1 C8.
        if (run > 1 || in[i] >= 0xC0)
            out.push_back(std::uint8_t(0xC0 | run));
        out.push_back(in[i]);
        i += run;
    }
    return out;
}

// The cases fill this by position. lineBytes is the length of one plane's line with its padding,
// so a full scan line takes planes * lineBytes bytes.
struct Layout {
    int bits, planes, width, height, lineBytes;
    bool rle;
};

Bytes pcxFile(const Layout& l, const Bytes& lines, const Bytes& ega = {}) {
    Bytes f = {0x0A, 5, std::uint8_t(l.rle ? 1 : 0), std::uint8_t(l.bits)};
    // Left, top, right and bottom come first, the last two inclusive and hence one less than the
    // size; 72 is the resolution both ways.
    for (const int v : {0, 0, l.width - 1, l.height - 1, 72, 72})
        putLe16(f, std::uint32_t(v));
    Bytes palette = ega;
    // The header has room for exactly 16 entries of three bytes. A shorter palette is filled with
    // zeros, and none at all becomes all black.
    palette.resize(48, 0);
    f.insert(f.end(), palette.begin(), palette.end());
    f.push_back(0);
    f.push_back(std::uint8_t(l.planes));
    putLe16(f, std::uint32_t(l.lineBytes));
    putLe16(f, 1);
    f.resize(128, 0);
    const Bytes data = l.rle ? pcxRuns(lines) : lines;
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

Bytes withVgaPalette(Bytes f) {
    // This marker byte and 256 entries of three bytes make the 769 bytes that the truncation test
    // reckons with.
    f.push_back(0x0C);
    for (int i = 0; i < 256; ++i)
        f.insert(f.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
    return f;
}

std::uint32_t vga(int i) {
    return std::uint32_t(i) << 16 | std::uint32_t(255 - i) << 8 | std::uint32_t(i / 2);
}

const Bytes Ega = {0,  0,  0,  255, 255, 255, 255, 0,  0,  0,  255, 0,  0,  0,  255, 10,
                   20, 30, 1,  2,   3,   4,   5,   6,  7,  8,  9,   10, 11, 12, 13,  14,
                   15, 16, 17, 18,  19,  20,  21,  22, 23, 24, 25,  26, 27, 28, 29,  30};

std::uint32_t ega(int i) {
    return std::uint32_t(Ega[std::size_t(3 * i)]) << 16 |
           std::uint32_t(Ega[std::size_t(3 * i + 1)]) << 8 | Ega[std::size_t(3 * i + 2)];
}

struct PcxCase {
    const char* name;
    Bytes file;
    int bitCount;
    int width, height;
    Pixels pixels;
};

std::vector<PcxCase> cases() {
    const std::uint32_t K = 0, Wh = 0xFFFFFF;
    std::vector<PcxCase> out;
    // 1 bit, 10 wide, line of 2 bytes (padded to even).
    out.push_back({"1 bit, no palette, runs",
                   pcxFile({1, 1, 10, 2, 2, true}, {0xFF, 0xC0, 0x00, 0x40}),
                   1,
                   10,
                   2,
                   {Wh, Wh, Wh, Wh, Wh, Wh, Wh, Wh, Wh, Wh, K, K, K, K, K, K, K, K, K, Wh}});
    // 0x40 holds the bits 0 and 1, so the two pixels show the first and the second palette entry
    // in turn.
    out.push_back({"1 bit with palette",
                   pcxFile({1, 1, 2, 1, 2, false}, {0x40, 0}, {9, 9, 9, 200, 100, 50}),
                   1,
                   2,
                   1,
                   {0x090909, 0xC86432}});
    // 4 bit planes: pixel x has index bits from plane 0 (low) to plane 3 (high).
    {
        const int idx[3] = {5, 10, 15};
        Bytes lines(8, 0);
        // Index 5 sets planes 0 and 2, 10 sets planes 1 and 3, and 15 sets all four. With two
        // bytes to a plane, the planes start with A0, 60, A0, 60.
        for (int x = 0; x < 3; ++x)
            for (int p = 0; p < 4; ++p)
                if (idx[x] >> p & 1)
                    lines[std::size_t(p * 2)] |= std::uint8_t(0x80 >> x);
        out.push_back({"4 bit planes, runs",
                       pcxFile({1, 4, 3, 1, 2, true}, lines, Ega),
                       4,
                       3,
                       1,
                       {ega(5), ega(10), ega(15)}});
    }
    out.push_back({"4 bit packed",
                   pcxFile({4, 1, 3, 2, 2, false}, {0x12, 0x30, 0x45, 0x60}, Ega),
                   4,
                   3,
                   2,
                   {ega(1), ega(2), ega(3), ega(4), ega(5), ega(6)}});
    // 0x1B is 00 01 10 11 and the top bits of 0x80 are 10, giving indexes 0, 1, 2, 3, 2. The
    // picture is expected at 4 bits although the file stores 2.
    out.push_back({"2 bit packed",
                   pcxFile({2, 1, 5, 1, 2, false}, {0x1B, 0x80}, Ega),
                   4,
                   5,
                   1,
                   {ega(0), ega(1), ega(2), ega(3), ega(2)}});
    // Lines are 4 bytes for 3 pixels, so the fourth 7 is padding and the fifth opens line two. One
    // packet of five covers them, which a decoder that restarts its runs at a line end would get
    // wrong.
    out.push_back({"8 bit with palette, runs across lines",
                   withVgaPalette(pcxFile({8, 1, 3, 2, 4, true}, {7, 7, 7, 7, 7, 200, 201, 0})),
                   8,
                   3,
                   2,
                   {vga(7), vga(7), vga(7), vga(7), vga(200), vga(201)}});
    out.push_back({"8 bit without palette is grey",
                   pcxFile({8, 1, 2, 1, 2, false}, {0, 128}),
                   8,
                   2,
                   1,
                   {0, 0x808080}});
    // A line holds its red bytes, then green, then blue: 1 2, 3 4, 5 6 yields the pixels 010305
    // and 020406.
    out.push_back({"24 bit planes, runs",
                   pcxFile({8, 3, 2, 2, 2, true}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                   24,
                   2,
                   2,
                   {0x010305, 0x020406, 0x07090B, 0x080A0C}});
    out.push_back({"32 bit planes: the fourth is left out",
                   pcxFile({8, 4, 1, 1, 2, false}, {1, 0, 2, 0, 3, 0, 9, 0}),
                   24,
                   1,
                   1,
                   {0x010203}});
    return out;
}

TEST(PcxPlugin, AnswersItsTextsAndHeaderTest) {
    ASSERT_TRUE(pcx().loaded());
    EXPECT_EQ(pcx().info(PLUGIN_INFO_INTERFACE), PLUGIN_INTERFACE_ID);
    EXPECT_TRUE(pcx().supported(cases()[0].file));
    EXPECT_FALSE(pcx().supported({0x0A, 5, 7, 8}));
}

TEST(PcxPlugin, DecodesEveryVariantPixelForPixel) {
    ASSERT_TRUE(pcx().loaded());
    for (const PcxCase& c : cases()) {
        SCOPED_TRACE(c.name);
        PluginPictureInfo info{};
        ASSERT_EQ(pcx().pictureInfo(c.file, info), PLUGIN_OK);
        EXPECT_EQ(info.colourDepth, c.bitCount);
        const Decoded d = pcx().decode(c.file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.bitCount, c.bitCount);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.pixels(), c.pixels);
    }
}

TEST(PcxPlugin, RefusesTruncatedFiles) {
    ASSERT_TRUE(pcx().loaded());
    for (const PcxCase& c : cases())
        if (c.file.size() < 128 + 769) // the palette's absence is no damage
            expectTruncationsRefused(pcx(), c.file);
}

TEST(PcxPlugin, RefusesHostileFiles) {
    ASSERT_TRUE(pcx().loaded());
    Bytes negative = pcxFile({8, 1, 2, 1, 2, false}, {0, 0});
    // Bytes 4 and 5 hold the left edge, 8 and 9 the right one, low byte first; the picture now
    // runs from column 5 to 0.
    negative[8] = 0; // right edge left of the left edge
    negative[4] = 5;
    Bytes cutRun = pcxFile({8, 1, 4, 1, 4, true}, {});
    // Announces a run of five, and the file ends before the value to repeat.
    cutRun.push_back(0xC5);
    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"line shorter than the width", pcxFile({8, 1, 10, 1, 4, false}, Bytes(40))},
        {"too large", pcxFile({8, 1, 30001, 1, 30002, true}, {0xFF, 0})},
        {"huge run claim", pcxFile({8, 1, 20000, 6000, 20000, true}, Bytes(100, 0xFF))},
        {"2 bit planes", pcxFile({2, 2, 4, 1, 2, false}, Bytes(4))},
        {"16 bit", pcxFile({8, 2, 4, 1, 4, false}, Bytes(8))},
        {"right of left", negative},
        {"run with its value cut off", cutRun},
    };
    for (const auto& [what, file] : hostile)
        expectRefused(pcx(), file, what);
}

} // namespace
} // namespace plugintest
