// Progressive JPEGs decoded at 1/8 are read from their DC coefficients alone, two bytes a block:
// the picture is libjpeg's own decode at that scale, damaged files included.
#include "imglib/Fixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace imgtest;
using imglib::Handle;
using imglib::isFailure;

namespace {

// A gradient with fine texture, so that neighbouring blocks differ.
Picture textured(int width, int height) {
    Picture p = gradient(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb& c = p.colour[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            c.b = std::uint8_t((x * 7 + y * 13) % 31 * 8);
            c.r = std::uint8_t(c.r ^ ((x / 3 + y / 5) % 4 * 16));
        }
    return p;
}

// Largest channel difference between the handle's picture and libjpeg's; -1 for another size.
int difference(imglib::Library& lib, Handle h, const Decoded& d) {
    const View v(lib, h);
    if (v.header.biWidth != d.width || v.header.biHeight != d.height)
        return -1;
    int worst = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const std::uint8_t* s =
                &d.samples[(std::size_t(y) * std::size_t(d.width) + std::size_t(x)) *
                           std::size_t(d.channels)];
            const Rgb a = v.at(x, y);
            const Rgb b = d.channels == 1 ? Rgb{s[0], s[0], s[0]} : Rgb{s[2], s[1], s[0]};
            worst =
                std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    return worst;
}

class ProgressiveTest : public ::testing::Test {
protected:
    // The file decoded at 1/8 by the library, beside libjpeg's decode.
    int decodeBoth(const Bytes& file, const std::string& name) {
        writeBytes(dir.file(name), file);
        Decoded reference;
        const bool ok = libjpegDecode(file, 8, reference);
        const Handle h = lib.JPGtoDIBScaled(dir.file(name), 1, 1);
        int result = -2; // both fail
        if (ok != !isFailure(h))
            result = -3;
        else if (ok)
            result = difference(lib, h, reference);
        lib.DeleteDIB(h);
        return result;
    }

    TempDir dir;
    imglib::Library lib;
};

TEST_F(ProgressiveTest, AnEighthIsLibjpegsOwnDecode) {
    struct Case {
        const char* name;
        int width, height;
        JpegSpec spec;
    };
    const Case cases[] = {
        {"colour", 203, 157, {}},
        {"grey", 120, 97, {.components = 1}},
        {"colour with restarts", 203, 157, {.restartInterval = 3}},
        {"grey with restarts", 120, 97, {.components = 1, .restartInterval = 5}},
        {"stored as RGB", 64, 40, {.rgb = true}},
        {"quality 100", 90, 70, {.quality = 100}},
        {"one row of blocks", 300, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeBoth(jpegFile(textured(c.width, c.height), c.spec), "t.jpg"), 0) << c.name;
}

// libjpeg reduces subsampled colour with its own smaller transforms; the DC reader repeats each
// block's average instead, which stays close.
TEST_F(ProgressiveTest, SubsampledColourStaysClose) {
    const JpegSpec cases[] = {{.h = 2, .v = 2}, {.h = 2, .v = 1}, {.h = 1, .v = 2}};
    for (const JpegSpec& spec : cases) {
        const int d = decodeBoth(jpegFile(textured(201, 155), spec), "s.jpg");
        EXPECT_GE(d, 0) << spec.h << "x" << spec.v;
        EXPECT_LE(d, 40) << spec.h << "x" << spec.v;
    }
}

TEST_F(ProgressiveTest, HeaderCountsTwoBytesABlockAtAnEighth) {
    writeBytes(dir.file("p.jpg"), jpegFile(textured(400, 300), {}));
    const std::size_t blocks = 50 * 38 * 3;
    const std::pair<int, std::size_t> cases[] = {{1, blocks * 2}, {100, blocks * 128}};
    for (const auto& [minWidth, expected] : cases) {
        platform::BitmapInfo info{};
        std::size_t bytes = 0;
        ASSERT_EQ(lib.headerOf(dir.file("p.jpg"), info, &bytes, minWidth, 1), 0u);
        EXPECT_EQ(bytes, expected) << minWidth;
        EXPECT_EQ(info.bmiHeader.biWidth, 400);
    }
}

// A damaged byte anywhere, a file cut short, or one whose progression stops early (its end
// marker after any scan) ends as libjpeg ends: the same picture, or a failure where libjpeg
// fails. libjpeg smooths the averages of an unfinished progression.
TEST_F(ProgressiveTest, DamagedFilesEndAsLibjpegEnds) {
    const Bytes good = jpegFile(textured(203, 157), {.restartInterval = 4});
    std::vector<Bytes> variants;
    for (std::size_t at = 2; at < good.size(); at += 47) {
        Bytes b = good;
        b[at] ^= 0x5A;
        variants.push_back(b);
    }
    for (const std::size_t keep : {good.size() / 5, good.size() / 2, good.size() - 2})
        variants.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(keep));
    for (std::size_t at = 0; at + 1 < good.size(); ++at)
        if (good[at] == 0xFF && good[at + 1] == 0xDA) {
            Bytes b(good.begin(), good.begin() + std::ptrdiff_t(at));
            b.insert(b.end(), {0xFF, 0xD9});
            variants.push_back(b);
        }
    int failures = 0;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const int d = decodeBoth(variants[i], "d.jpg");
        failures += d == -2;
        EXPECT_TRUE(d == 0 || d == -2) << "variant " << i << ": " << d;
    }
    EXPECT_GE(failures, 3); // at least the cut files
}

} // namespace
