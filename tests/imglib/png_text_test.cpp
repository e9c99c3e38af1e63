// PNG files with text chunks, the form of the shared thumbnail cache.
#include "imglib/PngText.h"

#include "imglib/Fixtures.h"

#include <gtest/gtest.h>

using namespace imgtest;

namespace {

// Checks that the PNG encoder and decoder with text chunks agree with each other and with the
// library's own PNG decoder. A small BGR picture is encoded in memory and written to a temporary
// directory, because the decoders take a path. The refusal test then gives each bad input, from an
// oversized file to a pixel buffer of the wrong length, and expects its own error code.
imglib::BgrPicture stripes(int w, int h) {
    imglib::BgrPicture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p.pixels.push_back(std::uint8_t((x * 7 + y * 3 + c * 50) & 0xFF));
    return p;
}

TEST(PngText, RoundTripKeepsPixelsAndTextsAndIsAnOrdinaryPng) {
    TempDir dir;
    const imglib::BgrPicture p = stripes(37, 21);
    const imglib::TextChunks texts{{"Thumb::URI", "file:///a%20b.jpg"}, {"Thumb::MTime", "17"}};
    Bytes png;
    ASSERT_EQ(imglib::encodePngWithText(p, texts, png), 0u);
    writeBytes(dir.file("t.png"), png);

    imglib::BgrPicture back;
    imglib::TextChunks read;
    ASSERT_EQ(imglib::decodePngWithText(dir.file("t.png"), 256, back, read), 0u);
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 21);
    EXPECT_EQ(back.pixels, p.pixels);
    EXPECT_EQ(read, texts);
    // Any PNG reader takes it: the library's own decoder gives the same picture.
    imglib::Library lib;
    const imglib::Handle h = lib.PNGtoDIB(dir.file("t.png"));
    ASSERT_FALSE(imglib::isFailure(h));
    const View v(lib, h);
    EXPECT_EQ(v.header.biBitCount, 24);
    // Pixel (5, 3) starts at byte (3 * 37 + 5) * 3 = 348 of the unpadded rows; red is the last of
    // its three bytes, at 350.
    EXPECT_EQ(v.at(5, 3), (Rgb{p.pixels[(3 * 37 + 5) * 3 + 2], p.pixels[(3 * 37 + 5) * 3 + 1],
                               p.pixels[(3 * 37 + 5) * 3]}));
    lib.DeleteDIB(h);
}

TEST(PngText, RefusesTruncatedOversizedAndMissingFiles) {
    TempDir dir;
    Bytes png;
    ASSERT_EQ(imglib::encodePngWithText(stripes(300, 10), {{"k", "v"}}, png), 0u);
    writeBytes(dir.file("big.png"), png);
    writeBytes(dir.file("cut.png"), Bytes(png.begin(), png.begin() + long(png.size() / 2)));
    imglib::BgrPicture p;
    imglib::TextChunks texts;
    EXPECT_EQ(imglib::decodePngWithText(dir.file("big.png"), 256, p, texts), imglib::ErrTooLarge);
    // The limit is now 1024, so the width of 300 passes and only the cut can cause the failure.
    EXPECT_EQ(imglib::decodePngWithText(dir.file("cut.png"), 1024, p, texts), imglib::ErrBadData);
    EXPECT_EQ(imglib::decodePngWithText(dir.file("none.png"), 1024, p, texts), imglib::ErrOpen);
    // A 2 x 2 picture needs 12 bytes and gets 3.
    EXPECT_EQ(imglib::encodePngWithText(imglib::BgrPicture{2, 2, {1, 2, 3}}, {}, png),
              imglib::ErrUnsupported);
}

} // namespace
