/*
 * Checks that the ifraw.spi plugin develops raw camera pictures, turns them upright and serves
 * thumbnails, and how it answers damaged files. DngWriter lays out small DNG files in memory:
 * sample and preview blocks go in first, then the directories that point at them, and bytes() adds
 * the header. The synthetic picture is red on the left and blue on the right, while the embedded
 * preview is plain green, so single pixels show where a thumbnail came from. Making the preview
 * needs the convert command and a temporary folder.
 */
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"
#include "plugins/common_tools.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& raw() {
    static const Plugin plugin("ifraw.spi");
    return plugin;
}

enum : std::uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

// One directory entry. Ascii tags fill text and leave values empty; the others do the reverse.
struct Tag {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::int64_t> values; // rationals as numerator, denominator pairs
    std::string text = {};
};

// A little-endian TIFF of directories whose tags may point at data blocks or at other
// directories; offsets are filled in as the file is laid out.
class DngWriter {
public:
    // Appends a block and answers its offset.
    std::uint32_t block(const Bytes& data) {
        const auto at = std::uint32_t(out_.size());
        out_.insert(out_.end(), data.begin(), data.end());
        // Keeps the next block or directory on an even offset, as TIFF requires.
        if (out_.size() & 1)
            out_.push_back(0);
        return at;
    }
    // Appends a directory and answers its offset.
    std::uint32_t directory(std::vector<Tag> tags) {
        // TIFF wants entries in ascending tag order; callers may append tags in any order.
        std::sort(tags.begin(), tags.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
        Bytes ifd, tail;
        const auto at = std::uint32_t(out_.size());
        // Offset of the first byte behind the directory: a 2-byte count, 12 bytes per entry, a
        // 4-byte link. Two tags at offset 8 give 8 + 2 + 24 + 4 = 38.
        std::size_t extra = at + 2 + 12 * tags.size() + 4;
        putLe16(ifd, std::uint32_t(tags.size()));
        for (const Tag& t : tags) {
            Bytes value;
            // Long and both halves of a rational take 4 bytes; negative matrix values keep their
            // two's complement bits in the cast.
            for (const std::int64_t v : t.values)
                t.type == Byte    ? value.push_back(std::uint8_t(v))
                : t.type == Short ? putLe16(value, std::uint32_t(v))
                                  : putLe32(value, std::uint32_t(v));
            value.insert(value.end(), t.text.begin(), t.text.end());
            if (t.type == Ascii)
                value.push_back(0);
            // Counts values, not bytes: a rational is one value of two numbers, so the 18 numbers
            // of SrgbMatrix count as 9. Ascii counts its closing zero.
            const std::size_t count = t.type == Rational || t.type == SRational
                                          ? t.values.size() / 2
                                      : t.type == Ascii ? value.size()
                                                        : t.values.size();
            putLe16(ifd, t.tag);
            putLe16(ifd, t.type);
            putLe32(ifd, std::uint32_t(count));
            // Up to 4 bytes sit in the entry itself, padded with zeros. Longer values go behind
            // the directory, with their offset in the entry: a single Short fits, while 8, 8, 8
            // takes 6 bytes and does not.
            if (value.size() <= 4) {
                value.resize(4, 0);
                ifd.insert(ifd.end(), value.begin(), value.end());
            } else {
                putLe32(ifd, std::uint32_t(extra + tail.size()));
                tail.insert(tail.end(), value.begin(), value.end());
                if (tail.size() & 1)
                    tail.push_back(0);
            }
        }
        // No further directory in the chain; a sub-directory is reached through tag 330 alone.
        putLe32(ifd, 0);
        out_.insert(out_.end(), ifd.begin(), ifd.end());
        out_.insert(out_.end(), tail.begin(), tail.end());
        return at;
    }
    // The file with the directory at that offset as IFD0.
    Bytes bytes(std::uint32_t ifd0) const {
        Bytes b = {'I', 'I', 42, 0};
        putLe32(b, ifd0);
        b.insert(b.end(), out_.begin() + 8, out_.end());
        return b;
    }

private:
    // Starts with 8 bytes in place of the header, so that the current size can serve as a file
    // offset; bytes() puts the real header there.
    Bytes out_ = Bytes(8, 0);
};

// 16-bit Bayer samples (RGGB) of a picture whose left half is red and right half blue.
Bytes bayer(int w, int h) {
    Bytes b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool red = x < w / 2;
            const int site = (y & 1) * 2 + (x & 1); // 0 R, 1 and 2 G, 3 B
            // Red sites are bright in the left half, blue sites in the right. Green stays low in
            // both, so that neither half turns yellow or cyan.
            const int level = site == 0   ? (red ? 50000 : 2000)
                              : site == 3 ? (red ? 2000 : 50000)
                                          : 3000;
            putLe16(b, std::uint32_t(level));
        }
    return b;
}

// XYZ to linear sRGB, as the camera's colour matrix: the camera sees sRGB primaries.
const std::vector<std::int64_t> SrgbMatrix{32406, 10000, -15372, 10000, -4986, 10000,
                                           -9689, 10000, 18758,  10000, 415,   10000,
                                           557,   10000, -2040,  10000, 10570, 10000};

// Tags of the Bayer picture as one uncompressed strip of 16-bit samples, so bytes must be w x h x
// 2, 6144 for 64 by 48. Tag 33422 names the colours 0, 1, 1, 2 (red, green, green, blue) and has
// to match the sites in bayer().
std::vector<Tag> rawTags(int w, int h, std::uint32_t strip, std::uint32_t bytes) {
    return {{254, Long, {0}},
            {256, Long, {w}},
            {257, Long, {h}},
            {258, Short, {16}},
            {259, Short, {1}},
            {262, Short, {32803}},
            {273, Long, {strip}},
            {277, Short, {1}},
            {278, Long, {h}},
            {279, Long, {bytes}},
            {284, Short, {1}},
            {33421, Short, {2, 2}},
            {33422, Byte, {0, 1, 1, 2}},
            {50717, Long, {65535}}};
}

// Describes the camera and goes into IFD0, even when the raw picture is in a sub-directory. The
// neutral in tag 50728 is 1/1 for all three colours, so white balance favours none of them.
std::vector<Tag> cameraTags(int orientation) {
    return {{271, Ascii, {}, "Lumicade"},
            {272, Ascii, {}, "Test camera"},
            {274, Short, {orientation}},
            {50706, Byte, {1, 4, 0, 0}},
            {50708, Ascii, {}, "Lumicade Test camera"},
            {50721, SRational, SrgbMatrix},
            {50728, Rational, {1, 1, 1, 1, 1, 1}},
            {50778, Short, {21}}};
}

// A DNG of the Bayer picture in IFD0.
Bytes plainDng(int w, int h, int orientation) {
    DngWriter dng;
    const Bytes samples = bayer(w, h);
    const std::uint32_t strip = dng.block(samples);
    std::vector<Tag> tags = rawTags(w, h, strip, std::uint32_t(samples.size()));
    for (const Tag& t : cameraTags(orientation))
        tags.push_back(t);
    return dng.bytes(dng.directory(tags));
}

// A DNG whose IFD0 is a JPEG preview and whose raw picture is in a sub-directory.
Bytes dngWithPreview(int w, int h, int orientation, const Bytes& jpeg, int pw, int ph) {
    DngWriter dng;
    const Bytes samples = bayer(w, h);
    const std::uint32_t strip = dng.block(samples);
    const std::uint32_t preview = dng.block(jpeg);
    // Laid out before IFD0, whose tag 330 needs its offset.
    const std::uint32_t sub = dng.directory(rawTags(w, h, strip, std::uint32_t(samples.size())));
    // pw and ph have to be the JPEG's own size, since nothing here reads it from the data. Tag 254
    // set to 1 marks a reduced picture.
    std::vector<Tag> tags = {{254, Long, {1}},       {256, Long, {pw}},
                             {257, Long, {ph}},      {258, Short, {8, 8, 8}},
                             {259, Short, {7}},      {262, Short, {6}},
                             {273, Long, {preview}}, {277, Short, {3}},
                             {278, Long, {ph}},      {279, Long, {std::int64_t(jpeg.size())}},
                             {330, Long, {sub}}};
    for (const Tag& t : cameraTags(orientation))
        tags.push_back(t);
    return dng.bytes(dng.directory(tags));
}

// Asks for a lead of more than 60 levels over both other channels, so the exact result of
// development does not matter.
bool reddish(std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > g + 60 && r > b + 60;
}
bool bluish(std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return b > g + 60 && b > r + 60;
}

TEST(RawPlugin, DevelopsTheBayerPictureUpright) {
    ASSERT_TRUE(raw().loaded());
    const struct {
        int orientation;
        int width, height;
        // where the red half lands
        bool redLeft, redTop;
    } cases[] = {
        {1, 64, 48, true, false},
        {6, 48, 64, false, true}, // a quarter turn to the right: the left half goes to the top
    };
    for (const auto& c : cases) {
        const Bytes file = plainDng(64, 48, c.orientation);
        PluginPictureInfo info{};
        ASSERT_EQ(raw().pictureInfo(file, info), PLUGIN_OK) << c.orientation;
        EXPECT_EQ(info.width, c.width) << c.orientation;
        EXPECT_EQ(info.height, c.height) << c.orientation;
        const Decoded d = raw().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK) << c.orientation;
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        // Samples 8 pixels in from the outer edges, halfway along the other side, well away from
        // the seam between red and blue: columns 8 and 55 when upright, rows 8 and 55 when turned.
        const std::uint32_t first = c.redLeft ? d.pixel(8, d.height / 2) : d.pixel(d.width / 2, 8);
        const std::uint32_t second =
            c.redLeft ? d.pixel(d.width - 9, d.height / 2) : d.pixel(d.width / 2, d.height - 9);
        EXPECT_TRUE(reddish(first)) << c.orientation << " " << std::hex << first;
        EXPECT_TRUE(bluish(second)) << c.orientation << " " << std::hex << second;
    }
}

// A JPEG of one flat colour.
Bytes flatJpeg(const std::string& folder, int w, int h, std::uint32_t rgb) {
    Source s = quadrants(w, h);
    for (std::uint32_t& p : s.argb)
        p = 0xFF000000 | rgb;
    const std::string png = writePng(folder, "preview", s);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. The folder name must
    // end in a separator, as file names are appended directly.
    EXPECT_TRUE(run("convert '" + png + "' -quality 95 '" + folder + "preview.jpg'"));
    return readBytes(folder + "preview.jpg");
}

TEST(RawPlugin, ThumbnailsUseTheEmbeddedPreviewWhenItIsLargeEnough) {
    testsupport::TempFolder dir("raw");
    const Bytes green = flatJpeg(dir.folder(), 24, 18, 0x00FF00);
    // The 24 by 18 preview serves 12 by 9 at half size. For 30 by 20 it is too small, and half of
    // 64 by 48, 32 by 24, is developed; 40 by 30 exceeds that too and takes the whole picture.
    // Turned, the preview is 18 by 24 and stays whole, since half of it would miss the wanted 12
    // by 16.
    const struct {
        const char* what;
        Bytes file;
        int minWidth, minHeight;
        int width, height; // of the picture delivered
        bool preview;
    } cases[] = {
        {"preview", dngWithPreview(64, 48, 1, green, 24, 18), 16, 12, 24, 18, true},
        {"preview reduced", dngWithPreview(64, 48, 1, green, 24, 18), 12, 9, 12, 9, true},
        {"preview turned", dngWithPreview(64, 48, 6, green, 24, 18), 12, 16, 18, 24, true},
        {"preview too small: half-size development", dngWithPreview(64, 48, 1, green, 24, 18), 30,
         20, 32, 24, false},
        {"preview too small: whole development", dngWithPreview(64, 48, 1, green, 24, 18), 40, 30,
         64, 48, false},
        {"no preview: half size, reduced by 2", plainDng(64, 48, 1), 16, 12, 16, 12, false},
    };
    for (const auto& c : cases) {
        PluginPictureInfo info{};
        const Decoded d = raw().thumbnail(c.file, c.minWidth, c.minHeight, info);
        ASSERT_EQ(d.result, PLUGIN_OK) << c.what;
        EXPECT_EQ(d.width, c.width) << c.what;
        EXPECT_EQ(d.height, c.height) << c.what;
        // Told from the label in the table, so the two must be changed together.
        const bool turned = std::string(c.what) == "preview turned";
        EXPECT_EQ(info.width, turned ? 48 : 64) << c.what; // the whole picture's
        EXPECT_EQ(info.height, turned ? 64 : 48) << c.what;
        // Column 2 lies in the red half at every size in the table.
        const std::uint32_t left = d.pixel(2, d.height / 2);
        if (c.preview)
            EXPECT_TRUE(near(left, 0x00FF00, 16)) << c.what << std::hex << " " << left;
        else
            EXPECT_TRUE(reddish(left)) << c.what << std::hex << " " << left;
    }
    // The picture itself is the developed raw, whatever the preview.
    EXPECT_TRUE(reddish(raw().decode(dngWithPreview(64, 48, 1, green, 24, 18)).pixel(2, 24)));
}

TEST(RawPlugin, HostileFilesAreRefused) {
    const Bytes good = plainDng(32, 24, 1); // LibRaw takes no picture under 22 pixels a side
    Bytes stripBeyond = good;
    Bytes hugeWidth = good;
    // The strip offset and the width, found by their tags in IFD0.
    const auto patch = [](Bytes& b, std::uint16_t tag, std::uint32_t v) {
        // Reads the little-endian offset of IFD0 from the header, then walks its 12-byte entries;
        // the value sits 8 bytes into an entry. Overwriting it in place suits tags such as 256 and
        // 273, which hold a single Long.
        const std::uint32_t ifd = b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24;
        const int n = b[ifd] | b[ifd + 1] << 8;
        for (int i = 0; i < n; ++i) {
            const std::size_t at = ifd + 2 + 12 * std::size_t(i);
            if ((b[at] | b[at + 1] << 8) == tag)
                for (int k = 0; k < 4; ++k)
                    b[at + 8 + k] = std::uint8_t(v >> 8 * k);
        }
    };
    patch(stripBeyond, 273, 0x7FFFFFF0);
    patch(hugeWidth, 256, 1000000);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"tiff header only", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"strip beyond the file", stripBeyond},
        {"huge width", hugeWidth},
        {"not raw", bytesOf("GIF89a\x01\0\x01\0\0\0\0")},
    };
    for (const auto& c : cases)
        expectRefused(raw(), c.file, c.what);
    // LibRaw develops what it can of a cut file (missing samples and tags as their defaults):
    // every cut gives a result, and a picture of the right size when it gives one.
    for (std::size_t n = 0; n < good.size(); n += 7) {
        // In this file the directory follows the samples: cuts before byte 8 + 32 x 24 x 2 = 1544
        // lose it completely, later ones reach into it or the values behind it. A step of 7 lands
        // at shifting places in the 12-byte entries.
        const Decoded d = raw().decode(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)));
        if (d.result == PLUGIN_OK) {
            EXPECT_EQ(d.width, 32) << n;
            EXPECT_EQ(d.height, 24) << n;
        }
    }
}

} // namespace
} // namespace plugintest
