// Missing, truncated, corrupt and oversized files end in failure values, never in a crash.
#include "imglib/Fixtures.h"
#include "support/AllocationMeter.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string_view>
#include <unistd.h>

using namespace imgtest;
using imglib::ErrBadData;
using imglib::ErrOpen;
using imglib::ErrTooLarge;
using imglib::ErrUnsupported;
using imglib::Handle;

namespace {

// The checksum PNG uses, computed bit by bit without a table. It starts from all ones and is
// inverted at the end, so an empty range gives 0.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        // In each of the eight steps below, 0u - (c & 1) is all ones when the lowest bit is set
        // and zero otherwise, so the polynomial is applied only for a set bit.
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Overwrites bytes in place and never grows the vector, so the range must already exist. Only the
// lowest bytes of v are written, highest first: 0x1234 in two bytes gives 0x12, 0x34.
void putBigEndian(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (bytes - 1 - i)));
}

// A PNG whose IHDR claims another size, with a correct CRC.
Bytes pngClaiming(Bytes png, std::uint32_t width, std::uint32_t height) {
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    // Must follow both size changes, as it covers them: 17 bytes from the chunk type at 12 through
    // the 13 bytes of data, stored right after them at 29.
    putBigEndian(png, 29, crc32(&png[12], 17), 4);
    return png;
}

// Finds the first frame header, baseline (0xC0) or progressive (0xC2), and changes the size in it.
// After the marker come two bytes of length and one of precision, so the height is at offset 5 and
// the width at 7. The loop's bound keeps both writes inside the vector; with no match the bytes
// come back unchanged.
Bytes jpegClaiming(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            putBigEndian(jpeg, i + 5, height, 2);
            putBigEndian(jpeg, i + 7, width, 2);
            break;
        }
    return jpeg;
}

Bytes cut(Bytes b, double keep) {
    b.resize(std::size_t(double(b.size()) * keep));
    return b;
}

struct Files {
    Bytes jpeg, progressiveJpeg, png, gif, bmp;
};

// Encodes one 64 x 48 gradient into each format, so the tests can spoil copies of files that
// started out valid. Its handle is deleted again, which keeps the callers' handle counts at zero.
// The last argument of DIBtoJPG selects the progressive form.
Files validFiles(imglib::Library& lib, const TempDir& dir) {
    Files f;
    writeBytes(dir.file("src.bmp"), bmpFile(gradient(64, 48), 24));
    const Handle h = lib.BMPtoDIB(dir.file("src.bmp"));
    lib.DIBtoJPG(dir.file("v.jpg"), h, 90, 0);
    lib.DIBtoJPG(dir.file("vp.jpg"), h, 90, 1);
    lib.DIBtoPNG(dir.file("v.png"), h, 0);
    lib.DIBtoGIF(dir.file("v.gif"), h, 0);
    lib.DeleteDIB(h);
    f.jpeg = readBytes(dir.file("v.jpg"));
    f.progressiveJpeg = readBytes(dir.file("vp.jpg"));
    f.png = readBytes(dir.file("v.png"));
    f.gif = readBytes(dir.file("v.gif"));
    f.bmp = readBytes(dir.file("src.bmp"));
    return f;
}

TEST(Hostile, FailureValuesForBadFiles) {
    TempDir dir;
    imglib::Library lib;
    const Files f = validFiles(lib, dir);
    using Decoder = Handle (imglib::Library::*)(const std::string&);
    // Pointers to members let one table name a different decoder for each case.
    const Decoder jpg = &imglib::Library::JPGtoDIB, png = &imglib::Library::PNGtoDIB,
                  gif = &imglib::Library::GIFtoDIB, bmp = &imglib::Library::BMPtoDIB,
                  any = &imglib::Library::ToDIB;

    Bytes badCrc = f.png;
    // Spoils the stored checksum and leaves the header itself intact, so nothing but the checksum
    // can cause the refusal.
    badCrc[29] ^= 0xFF;
    Bytes lzwGarbage = f.gif;
    // The image data starts after the screen (13), its 256-entry map, the descriptor (10) and
    // the code size byte; keep the sub-block lengths, spoil the codes.
    for (std::size_t i = 13 + 768 + 10 + 1 + 1; i < 13 + 768 + 10 + 1 + 200; ++i)
        lzwGarbage[i] = 0xFF;
    // A fixed pattern instead of random bytes, so each run sees the same file. It begins with 0
    // and 138, which starts none of the formats.
    Bytes garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = std::uint8_t(i * 7919 % 251);
    Bytes bmpTwoBit = f.bmp;
    // Offset 28 holds the bit count. The rest of the file stays well formed, hence ErrUnsupported
    // and not ErrBadData.
    bmpTwoBit[28] = 2;
    Bytes bmpWide = f.bmp;
    // The width is stored lowest byte first, so the value is passed with its bytes reversed: 31 75
    // 00 00 reads back as 0x7531.
    putBigEndian(bmpWide, 18, 0x31750000, 4); // 30001 little-endian

    struct Case {
        std::string name;
        Decoder decoder;
        Bytes bytes;
        std::uint32_t expected;
    };
    // The exact failure value matters. ErrTooLarge is for headers that are readable but claim too
    // much, and ErrBadData for content that is broken or cut short. The square of 2^31-1 has a
    // pixel count that overflows 32 bits, so a product that wrapped around could slip under the
    // limit.
    const Case cases[] = {
        {"empty jpeg", jpg, {}, ErrBadData},
        {"empty png", png, {}, ErrBadData},
        {"empty gif", gif, {}, ErrBadData},
        {"empty bmp", bmp, {}, ErrBadData},
        {"garbage jpeg", jpg, garbage, ErrBadData},
        {"garbage png", png, garbage, ErrBadData},
        {"garbage gif", gif, garbage, ErrBadData},
        {"garbage by signature", any, garbage, ErrBadData},
        {"png given to the jpeg decoder", jpg, f.png, ErrBadData},
        {"truncated jpeg", jpg, cut(f.jpeg, 0.6), ErrBadData},
        {"truncated progressive jpeg", jpg, cut(f.progressiveJpeg, 0.6), ErrBadData},
        {"jpeg claiming 60000 x 60000", jpg, jpegClaiming(f.jpeg, 60000, 60000), ErrTooLarge},
        {"png with a bad IHDR crc", png, badCrc, ErrBadData},
        {"png claiming 100000 x 10", png, pngClaiming(f.png, 100000, 10), ErrTooLarge},
        {"png claiming 2^31-1 square", png, pngClaiming(f.png, 0x7FFFFFFF, 0x7FFFFFFF),
         ErrTooLarge},
        {"truncated png", png, cut(f.png, 0.5), ErrBadData},
        {"gif with lzw garbage", gif, lzwGarbage, ErrBadData},
        {"truncated gif", gif, cut(f.gif, 0.5), ErrBadData},
        {"gif with a header only", gif, cut(f.gif, 0.01), ErrBadData},
        {"truncated bmp", bmp, cut(f.bmp, 0.5), ErrBadData},
        {"bmp of 2 bits", bmp, bmpTwoBit, ErrUnsupported},
        {"bmp 30001 wide", bmp, bmpWide, ErrTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.file("bad"), c.bytes);
        // The name has no extension, so ToDIB has only the content to go by. No result needs
        // deleting because each case must end in a failure value.
        EXPECT_EQ((lib.*c.decoder)(dir.file("bad")), c.expected);
    }
    for (const Decoder d : {jpg, png, gif, bmp, any}) {
        EXPECT_EQ((lib.*d)(dir.file("missing.jpg")), ErrOpen);
        // An empty name gives the folder itself, which exists but must be reported like a file
        // that cannot be opened.
        EXPECT_EQ((lib.*d)(dir.file("")), ErrOpen) << "a folder is no image file";
    }
    EXPECT_EQ(lib.liveHandles(), 0u);
}

TEST(Hostile, GifScreenBeyondTheLimitsIsRefusedBeforeAllocation) {
    // The file is tiny and its 2 x 2 frame would fit, but the screen asks for 65535 x 65535, over
    // four thousand million pixels.
    GifSpec huge{65535,       65535, 0, 0, 2, 2, 0, -1, false, {{0, 0, 0}, {255, 255, 255}},
                 {0, 1, 1, 0}};
    TempDir dir;
    imglib::Library lib;
    writeBytes(dir.file("huge.gif"), gifFile(huge));
    EXPECT_EQ(lib.GIFtoDIB(dir.file("huge.gif")), ErrTooLarge);
}

// A frame that overhangs its screen grows the canvas; one placed past the screen's edge is put at
// the edge instead, so that its offset alone cannot ask for a canvas of many megapixels.
TEST(Hostile, GifFramePlacedFarOffItsScreenGrowsNoCanvas) {
    // The frame is 3 x 2. Placed at (2, 2) it overhangs the 4 x 3 screen and the canvas grows to 2
    // + 3 by 2 + 2. An offset past the screen becomes 0, and each axis is judged alone: "far right
    // only" turns 9000 into 0 but keeps its top of 1. Without a screen the canvas is just the
    // frame.
    const struct {
        const char* what;
        int screenW, screenH, left, top;
        int width, height, atX, atY;
    } cases[] = {
        {"overhanging", 4, 3, 2, 2, 5, 4, 2, 2},
        {"far off", 4, 3, 14080, 4416, 4, 3, 0, 0},
        {"far right only", 4, 3, 9000, 1, 4, 3, 0, 1},
        {"no screen", 0, 0, 5, 5, 3, 2, 0, 0},
    };
    TempDir dir;
    imglib::Library lib;
    for (const auto& c : cases) {
        GifSpec spec{c.screenW,
                     c.screenH,
                     c.left,
                     c.top,
                     3,
                     2,
                     0,
                     -1,
                     false,
                     {{0, 0, 0}, {255, 255, 255}, {9, 9, 9}, {7, 7, 7}},
                     {1, 2, 3, 3, 2, 1}};
        writeBytes(dir.file("placed.gif"), gifFile(spec));
        const Handle h = lib.GIFtoDIB(dir.file("placed.gif"));
        ASSERT_FALSE(imglib::isFailure(h)) << c.what;
        const View v(lib, h);
        EXPECT_EQ(v.header.biWidth, c.width) << c.what;
        EXPECT_EQ(v.header.biHeight, c.height) << c.what;
        EXPECT_EQ(v.index(c.atX, c.atY), 1) << c.what;
        // The first and the last of the frame's six indices are both 1, so these two checks find
        // its opposite corners and with them its place on the canvas.
        EXPECT_EQ(v.index(c.atX + 2, c.atY + 1), 1) << c.what;
        lib.DeleteDIB(h);
    }
}

// A decode asked to stop ends with ErrTooLarge, which judges the file neither way, and leaves no
// handle; one that is never asked decodes as before.
TEST(Hostile, ADecodeAskedToStopEndsEarly) {
    TempDir dir;
    imglib::Library lib;
    const Files f = validFiles(lib, dir);
    writeBytes(dir.file("a.jpg"), f.jpeg);
    writeBytes(dir.file("p.jpg"), f.progressiveJpeg);
    writeBytes(dir.file("a.png"), f.png);
    writeBytes(dir.file("a.gif"), f.gif);
    const Handle interlaced = lib.PNGtoDIB(dir.file("a.png"));
    // The last argument asks for an interlaced file, so that way of decoding is stopped as well.
    lib.DIBtoPNG(dir.file("i.png"), interlaced, 1);
    lib.DeleteDIB(interlaced);
    for (const char* name : {"a.jpg", "p.jpg", "a.png", "i.png", "a.gif"}) {
        // Stopping comes first, so the second round also shows that the request ended with the
        // object that made it.
        for (const bool stop : {true, false}) {
            // Nothing hands this object to the library: it takes effect by existing while the
            // decode runs, so it has to be made before the call and stay alive until it returns.
            const imglib::StopWhen when([stop] { return stop; });
            const Handle h = lib.ToDIB(dir.file(name));
            EXPECT_EQ(h == ErrTooLarge, stop) << name;
            EXPECT_EQ(when.stopped(), stop) << name;
            if (!stop) {
                EXPECT_FALSE(imglib::isFailure(h)) << name;
            }
            // After a stop h is a failure value, which the library ignores.
            lib.DeleteDIB(h);
        }
        platform::BitmapInfo into{};
        // Lives until the end of this name's round, so it covers the block decode below but not
        // the next name's decodes.
        const imglib::StopWhen always([] { return true; });
        std::vector<std::uint8_t> block;
        const auto place = [&](const platform::BitmapInfo& d) {
            block.assign(d.bmiHeader.biSizeImage, 0);
            return std::span<std::uint8_t>(block);
        };
        // Only the JPEG decoder is tried with a caller's block.
        if (std::string_view(name).ends_with(".jpg")) {
            EXPECT_EQ(lib.JPGtoBlock(dir.file(name), place, into), ErrTooLarge) << name;
        }
    }
    EXPECT_EQ(lib.liveHandles(), 0u);
}

TEST(Hostile, LimitsOfTheLibraryObjectApply) {
    TempDir dir;
    // The first limit is for a side and the second for the pixel count, and each file tests one of
    // them: 101 x 2 is too wide with only 202 pixels, 80 x 80 has 6400 pixels with short sides,
    // and 70 x 70 passes both with 4900.
    imglib::Library strict(imglib::Limits{100, 5000});
    writeBytes(dir.file("wide.bmp"), bmpFile(gradient(101, 2), 24));
    writeBytes(dir.file("many.bmp"), bmpFile(gradient(80, 80), 24));
    writeBytes(dir.file("fits.bmp"), bmpFile(gradient(70, 70), 24));
    EXPECT_EQ(strict.BMPtoDIB(dir.file("wide.bmp")), ErrTooLarge);
    EXPECT_EQ(strict.BMPtoDIB(dir.file("many.bmp")), ErrTooLarge);
    EXPECT_FALSE(imglib::isFailure(strict.BMPtoDIB(dir.file("fits.bmp"))));
}

TEST(Hostile, PngHeaderOfAHugePictureTakesNoRowMemory) {
    // Without the hooks there is no peak to measure, so the test is skipped instead of passing
    // unproven.
    if (!testsupport::AllocationMeter::available())
        GTEST_SKIP() << "needs the sanitizer's allocator hooks";
    TempDir dir;
    imglib::Library lib;
    const Files f = validFiles(lib, dir);
    // Even at one byte a pixel, the single row claimed here would take 2 GB, so memory taken for
    // it would show at once against the bound of 1 MB.
    writeBytes(dir.file("long.png"), pngClaiming(f.png, 0x7FFFFFFF, 1));
    platform::BitmapInfo info{};
    {
        // The inner block ends this measurement before the second meter starts, so the header
        // query and the refused decode are each judged by their own peak.
        testsupport::AllocationMeter meter;
        ASSERT_EQ(lib.headerOf(dir.file("long.png"), info), 0u);
        EXPECT_LT(meter.peak(), std::size_t(1) << 20);
    }
    EXPECT_EQ(info.bmiHeader.biWidth, 0x7FFFFFFF);
    testsupport::AllocationMeter meter;
    EXPECT_EQ(lib.PNGtoDIB(dir.file("long.png")), ErrTooLarge);
    EXPECT_LT(meter.peak(), std::size_t(1) << 20);
}

// A small bitmap whose file is made sparse far beyond its picture: padded after its pixels, or
// with its pixels moved far from its header.
TEST(Hostile, BitmapFilesAreReadAsFarAsTheirPictureNeeds) {
    TempDir dir;
    imglib::Library lib;
    // 0x60000000, which still fits the header's 32-bit offset field.
    constexpr off_t Far = off_t(3) << 29; // 1.5 GB
    // Runs both layouts for true colour and for a picture with a palette, whose header part is
    // longer by the colour table.
    for (const int bitCount : {24, 8}) {
        const Picture picture = bitCount == 24 ? gradient(10, 10) : palettePicture(10, 10, 8);
        const Bytes plain = bmpFile(picture, bitCount);
        // Two of the offset's four bytes are enough here: the headers and a table of 256 colours
        // come to 1078 bytes.
        const std::uint32_t pixelsAt = std::uint32_t(plain[10] | plain[11] << 8);
        Bytes header(plain.begin(), plain.begin() + pixelsAt);
        // Clears the whole offset field before the new value is written lowest byte first, the
        // reverse of what this helper does.
        putBigEndian(header, 10, 0, 4);
        header[10] = std::uint8_t(Far), header[11] = std::uint8_t(Far >> 8);
        header[12] = std::uint8_t(Far >> 16), header[13] = std::uint8_t(Far >> 24);
        const std::pair<const char*, std::function<void(const std::string&)>> layouts[] = {
            {"padded",
             [&](const std::string& path) {
                 writeBytes(path, plain);
                 // Lengthening the file this way leaves a hole that reads as zeros, so 1.5 GB need
                 // not be written.
                 ASSERT_EQ(truncate(path.c_str(), Far), 0);
             }},
            {"pixels far from the header",
             [&](const std::string& path) {
                 writeBytes(path, header);
                 std::FILE* f = std::fopen(path.c_str(), "r+b");
                 ASSERT_NE(f, nullptr);
                 // Seeking past the end and writing there leaves a hole between header and pixels.
                 fseeko(f, Far, SEEK_SET);
                 std::fwrite(plain.data() + pixelsAt, 1, plain.size() - pixelsAt, f);
                 std::fclose(f);
             }},
        };
        for (const auto& [what, make] : layouts) {
            SCOPED_TRACE(std::string(what) + " " + std::to_string(bitCount));
            const std::string path = dir.file("sparse.bmp");
            make(path);
            // Started only after the file has been made, so the peak belongs to the decode. Where
            // the hooks are lacking it stays empty and the picture is still checked.
            std::optional<testsupport::AllocationMeter> meter;
            if (testsupport::AllocationMeter::available())
                meter.emplace();
            const Handle h = lib.BMPtoDIB(path);
            ASSERT_FALSE(imglib::isFailure(h));
            if (meter) {
                EXPECT_LT(meter->peak(), std::size_t(1) << 20);
            }
            // Ends the measurement before the comparison does any work of its own.
            meter.reset();
            EXPECT_EQ(maxDifference(View(lib, h), picture), 0);
            lib.DeleteDIB(h);
            std::remove(path.c_str());
        }
    }
}

// A progressive file whose last scan is repeated: each copy costs a pass over the picture.
Bytes withLastScanRepeated(const Bytes& jpeg, int copies) {
    // Ends up at the last start-of-scan marker. Inside coded data a 0xFF byte is followed by a
    // zero or a restart marker, so 0xFF 0xDA cannot turn up there by chance.
    std::size_t last = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            last = i;
    const std::size_t end = jpeg.size() - 2; // the end of image marker
    const Bytes scan(jpeg.begin() + std::ptrdiff_t(last), jpeg.begin() + std::ptrdiff_t(end));
    // Everything but the end marker, so the copies follow the original scans and the marker is put
    // back once after the last of them.
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(end));
    for (int i = 0; i < copies; ++i)
        out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(Hostile, ProgressiveScansAreBoundedByTheWorkTheyMake) {
    TempDir dir;
    imglib::Library lib;
    const Files f = validFiles(lib, dir);
    // 72 blocks against a limit of 4096 pixels: 64 scans may pass over them.
    imglib::Library strict(imglib::Limits{30000, 4096});
    // 40 copies and the file's own scans stay within the 64, while 100 copies alone exceed them.
    // The picture's 3072 pixels are below the limit of 4096, so its size cannot be what causes the
    // refusal.
    const struct {
        int copies;
        bool decodes;
    } cases[] = {{40, true}, {100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        writeBytes(dir.file("scans.jpg"), withLastScanRepeated(f.progressiveJpeg, c.copies));
        const Handle h = strict.JPGtoDIB(dir.file("scans.jpg"));
        EXPECT_EQ(!imglib::isFailure(h), c.decodes);
        strict.DeleteDIB(h);
        // The same bytes decode under the default limits, which shows that the strict library
        // refused the amount of work and not the data.
        const Handle whole = lib.JPGtoDIB(dir.file("scans.jpg"));
        EXPECT_FALSE(imglib::isFailure(whole)) << "within the default limits";
        lib.DeleteDIB(whole);
    }
}

} // namespace
