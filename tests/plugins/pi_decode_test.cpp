/*
 * Tests the Pi plugin on files packed by an encoder of its own. piFile joins a header to the bits
 * from PiEncoder, which keeps a canvas as a decoder would and picks copies or new colours by
 * looking at what the canvas already holds. The encoder takes its colour lists and the limit on
 * colour codes from the plugin's header, so changes there alter the test files too. Pictures are
 * then compared through paletteColour, and cut or malformed files must be refused.
 */
#include "../../plugins/pi/PiPlugin.h"
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"

#include <gtest/gtest.h>
#include <memory>

namespace plugintest {
namespace {

const Plugin& pi() {
    static const Plugin plugin("IFPI.SPI");
    return plugin;
}

class BitWriter {
public:
    void put(std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            // A byte is opened only when a bit needs it, so the last byte holds at least one real
            // bit, with zeros after it. Bits go in from the highest down.
            if (count_ % 8 == 0)
                out.push_back(0);
            if (v >> i & 1)
                out.back() |= std::uint8_t(0x80 >> (count_ % 8));
            ++count_;
        }
    }
    Bytes out;

private:
    std::size_t count_ = 0;
};

// Encodes a picture the way the decoder reads it: runs of pairs copied from the place that
// matches longest, new colours where none matches.
class PiEncoder {
public:
    PiEncoder(const std::vector<std::uint8_t>& image, std::size_t width, int colours)
        : w_(width), colours_(colours), end_(2 * width + image.size()),
          lists_(std::make_unique<plugin::pi::ColourLists>(colours)) {
        // Two lines stand above the picture, so copies from one or two lines up have a source even
        // on the first line. The extra pixel at the end takes the second half of a pair when the
        // pixel count is odd. The image must not be empty.
        target_.assign(2 * width, 0);
        target_.insert(target_.end(), image.begin(), image.end());
        target_.push_back(image.back());
        canvas_.assign(target_.size(), 0);
    }

    Bytes encode() {
        // The first two colours are coded at the very start and fill both lines above the picture.
        // They are the picture's own first pair, so place 2 matches at once and the loop below
        // begins with a copy.
        pair();
        for (std::size_t i = 2; i < 2 * w_; ++i)
            canvas_[i] = canvas_[i & 1];
        pos_ = 2 * w_;
        int previous = -1;
        while (pos_ < end_) {
            int place = -1;
            std::size_t pairs = 0;
            // The place just used is left out, because naming it again is the signal for new
            // colours.
            best(previous, place, pairs);
            if (pairs > 0) {
                position(place);
                length(pairs);
                copy(place, pairs);
                previous = place;
                continue;
            }
            // previous is a real place here. It is -1 only at the start, where place 2 matches,
            // and after new colours, which stop only at the end of the picture or once some place
            // matches.
            position(previous);
            while (true) {
                pair();
                if (pos_ >= end_)
                    break;
                best(-1, place, pairs);
                // 1 announces another new pair, 0 a return to copying. Nothing is written after
                // the last pair, as the picture size ends the data.
                bits_.put(pairs == 0 ? 1 : 0, 1);
                if (pairs > 0)
                    break;
            }
            previous = -1;
        }
        return bits_.out;
    }

private:
    std::size_t from(int place) const {
        switch (place) {
        case 0:
            // The distance depends on the two pixels before pos_, so place 0 can mean another
            // source after a copy. Coding starts at 2 * w_, so pos_ - 4 needs a width of at least
            // 2.
            return canvas_[pos_ - 1] == canvas_[pos_ - 2] ? pos_ - 4 : pos_ - 2;
        case 1:
            return pos_ - w_;
        case 2:
            return pos_ - 2 * w_;
        case 3:
            return pos_ - w_ + 1;
        default:
            return pos_ - w_ - 1;
        }
    }

    // Whole pairs a copy from the place would get right.
    std::size_t matching(int place) const {
        // Works on a scratch canvas, since a copy may overlap itself: from two pixels back, the
        // second pair reads what the first just wrote. For an odd count the pixel past the end is
        // not compared.
        std::vector<std::uint8_t> c = canvas_;
        std::size_t p = pos_, f = from(place), good = 0;
        while (p < end_) {
            c[p] = c[f];
            c[p + 1] = c[f + 1];
            if (c[p] != target_[p] || (p + 1 < end_ && c[p + 1] != target_[p + 1]))
                break;
            ++good;
            p += 2;
            f += 2;
        }
        return good;
    }

    void best(int excluded, int& place, std::size_t& pairs) const {
        pairs = 0;
        for (int q = 0; q < 5; ++q)
            if (q != excluded && matching(q) > pairs) {
                pairs = matching(q);
                place = q;
            }
    }

    void copy(int place, std::size_t pairs) {
        std::size_t f = from(place);
        for (std::size_t i = 0; i < 2 * pairs && pos_ < end_; ++i)
            canvas_[pos_++] = canvas_[f++];
    }

    void pair() {
        for (int k = 0; k < 2; ++k) {
            const int before = pos_ > 0 ? canvas_[pos_ - 1] : 0;
            // The first two positions lie in the lines above, where target_ holds only zeros, so
            // the colours are fetched from the picture's start at 2 * w_.
            const std::uint8_t colour = target_[pos_ < 2 ? 2 * w_ + pos_ : pos_];
            // The lists are chosen by the colour to the left, 0 for the very first pixel. The code
            // written is the colour's place in that list, not the colour itself.
            const int place = lists_->place(before, colour);
            lists_->take(before, place);
            colourCode(place);
            canvas_[pos_++] = colour;
        }
    }

    void colourCode(int place) {
        if (place < 2) {
            bits_.put(2 | std::uint32_t(place), 2);
            return;
        }
        if (place < 4) {
            bits_.put(std::uint32_t(place - 2), 3);
            return;
        }
        int ones = 0;
        // Finds the group: places 4 to 7 take no ones, 8 to 15 one, 16 to 31 two. Place 21 is
        // written as 01, 11, 0 and then 21 - 16 = 5 in four bits, 0101.
        while ((8 << ones) <= place)
            ++ones;
        bits_.put(1, 2);
        bits_.put((1u << ones) - 1, ones);
        // At the longest run of ones no further one can follow, so the closing 0 is left out.
        if (ones < plugin::pi::maxColourOnes(colours_))
            bits_.put(0, 1);
        bits_.put(std::uint32_t(place - (4 << ones)), ones + 2);
    }

    void position(int place) {
        // The codes are 00, 01, 10, 110 and 111; none begins another, so the reader knows when to
        // stop.
        static const std::uint32_t code[5] = {0, 1, 2, 6, 7};
        bits_.put(code[place], place < 3 ? 2 : 3);
    }

    void length(std::size_t pairs) {
        int n = 0;
        // n is the power of two below or at the count: 5 pairs give n = 2, written 11, 0, then 5 -
        // 4 = 1 as 01. One pair is a single 0; a count of 0 has no code.
        while ((std::size_t(2) << n) <= pairs)
            ++n;
        bits_.put((1u << n) - 1, n);
        bits_.put(0, 1);
        bits_.put(std::uint32_t(pairs - (std::size_t(1) << n)), n);
    }

    std::size_t w_;
    int colours_;
    std::size_t end_;
    std::unique_ptr<plugin::pi::ColourLists> lists_;
    std::vector<std::uint8_t> target_, canvas_;
    std::size_t pos_ = 0;
    BitWriter bits_;
};

std::uint32_t paletteColour(int i) {
    return std::uint32_t(i * 7 & 0xFF) << 16 | std::uint32_t(i) << 8 | 0x40;
}

Bytes piHeader(int bits, int width, int height, bool ownPalette = true) {
    Bytes f = bytesOf("Pi");
    // The literal is split because \x1Af would be read as one longer hexadecimal escape.
    const Bytes comment = bytesOf("a comment\x1A"
                                  "free");
    f.insert(f.end(), comment.begin(), comment.end());
    f.push_back(0); // end of the free area
    f.insert(f.end(),
             {std::uint8_t(ownPalette ? 0 : 0x80), 1, 1, std::uint8_t(bits), 'T', 'E', 'S', 'T'});
    putBe16(f, 3);
    f.insert(f.end(), {'x', 'y', 'z'});
    putBe16(f, std::uint32_t(width));
    putBe16(f, std::uint32_t(height));
    // With the 0x80 mark set above no palette bytes follow, and the packed data starts right after
    // the height.
    if (ownPalette)
        for (int i = 0; i < (1 << bits); ++i) {
            const std::uint32_t c = paletteColour(i);
            f.insert(f.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
        }
    return f;
}

Bytes piFile(int bits, int width, int height, const std::vector<std::uint8_t>& image,
             bool ownPalette = true) {
    Bytes f = piHeader(bits, width, height, ownPalette);
    const Bytes data = PiEncoder(image, std::size_t(width), 1 << bits).encode();
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

struct PiCase {
    const char* name;
    int bits, width, height;
    std::vector<std::uint8_t> image;
};

std::vector<PiCase> cases() {
    std::vector<std::uint8_t> stripes, noise, wide;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            stripes.push_back(std::uint8_t(y < 3 ? (x / 2 + y) % 16 : (x * 5 + y * 3) % 16));
    std::uint32_t seed = 12345;
    for (int i = 0; i < 10 * 5; ++i) {
        // A fixed seed and wrapping unsigned arithmetic give the same noise on each run. The seed
        // moves on even where 200 is used instead.
        seed = seed * 1103515245 + 12345;
        noise.push_back(std::uint8_t(i % 7 < 3 ? 200 : seed >> 16));
    }
    // 21 pixels is an odd count, so the last pair is only half inside the picture.
    for (int i = 0; i < 7 * 3; ++i)
        wide.push_back(std::uint8_t(i % 4 == 0 ? 9 : i % 16));
    return {
        {"16 colours, repeats and new colours", 4, 8, 6, stripes},
        {"256 colours, far places in the lists", 8, 10, 5, noise},
        {"16 colours, odd width", 4, 7, 3, wide},
    };
}

TEST(PiPlugin, DecodesEveryVariantPixelForPixel) {
    ASSERT_TRUE(pi().loaded());
    EXPECT_EQ(pi().info(PLUGIN_INFO_INTERFACE), PLUGIN_INTERFACE_ID);
    for (const PiCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = piFile(c.bits, c.width, c.height, c.image);
        EXPECT_TRUE(pi().supported(file));
        PluginPictureInfo info{};
        ASSERT_EQ(pi().pictureInfo(file, info), PLUGIN_OK);
        EXPECT_EQ(info.colourDepth, c.bits);
        const Decoded d = pi().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.bitCount, c.bits);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        Pixels expected;
        for (const std::uint8_t i : c.image)
            expected.push_back(paletteColour(i));
        EXPECT_EQ(d.pixels(), expected);
    }
}

TEST(PiPlugin, WithoutPaletteUsesTheDigitalColours) {
    ASSERT_TRUE(pi().loaded());
    // Index 2 must come out dark red, where paletteColour would have given 0x0E0240.
    const Decoded d = pi().decode(piFile(4, 4, 1, {0, 7, 15, 2}, false));
    ASSERT_EQ(d.result, PLUGIN_OK);
    EXPECT_EQ(d.pixels(), (Pixels{0x000000, 0x808080, 0xFFFFFF, 0x800000}));
}

TEST(PiPlugin, RefusesTruncatedAndHostileFiles) {
    ASSERT_TRUE(pi().loaded());
    for (const PiCase& c : cases())
        expectTruncationsRefused(pi(), piFile(c.bits, c.width, c.height, c.image));
    Bytes garbage = piFile(4, 8, 8, std::vector<std::uint8_t>(64, 3));
    // The 64 equal pixels are one copy of 32 pairs whose 11-bit length code ends the data.
    // Dropping two bytes cuts into that code, and the ones added next carry its run on.
    garbage.resize(garbage.size() - 2);
    garbage.insert(garbage.end(), 8, 0xFF); // run lengths of more than 40 bits
    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"no end of the comment", bytesOf("Pi a comment")},
        {"2 bits", piHeader(2, 4, 1)},
        {"one pixel wide",
         [] {
             Bytes f = piHeader(4, 1, 4);
             f.insert(f.end(), 4, 0x55);
             return f;
         }()},
        {"too large", piHeader(8, 30000, 30000)},
        {"palette cut short",
         [] {
             Bytes f = piHeader(8, 2, 2);
             f.resize(100);
             return f;
         }()},
        {"run length beyond any picture", garbage},
    };
    for (const auto& [what, file] : hostile)
        expectRefused(pi(), file, what);
}

} // namespace
} // namespace plugintest
