// Thumbnail decodes of library formats against the library's limits.
#include "bmp_fixtures.h"
#include "imaging/ThumbDecode.h"
#include "support/TempFolder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 160 x 120 JPEG made by a library without limits.
std::string jpeg(const testsupport::TempFolder& dir, bool progressive) {
    imglib::Library maker;
    const std::string bmp = dir.folder() + "src.bmp";
    writeFile(bmp, makeBmp(plainSpec(160, 120, 24)));
    const imglib::Handle h = maker.BMPtoDIB(bmp);
    const std::string out = dir.folder() + (progressive ? "p.jpg" : "b.jpg");
    maker.DIBtoJPG(out, h, 90, progressive ? 1 : 0);
    maker.DeleteDIB(h);
    return out;
}

TEST(ThumbDecode, AJpegBeyondThePixelLimitGetsItsReducedPictureWhereThatFits) {
    testsupport::TempFolder dir;
    // 19,200 pixels against a limit of 2,000: whole it is too large, at 1/8 (20 x 15) it fits.
    imglib::Library lib(imglib::Limits{200, 2000});
    struct Case {
        int minWidth, minHeight;
        std::uint32_t status;
        int width;
    };
    const Case cases[] = {
        {20, 15, 0, 20},                  // 1/8
        {40, 30, 0, 40},                  // 1/4: 1,200 pixels
        {80, 60, imglib::ErrTooLarge, 0}, // 1/2 is 4,800 pixels
        {0, 0, imglib::ErrTooLarge, 0},   // the whole picture
    };
    for (const bool progressive : {true, false}) {
        const std::string file = jpeg(dir, progressive);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.minWidth) + (progressive ? " progressive" : ""));
            const imaging::ThumbPicture t =
                imaging::decodeForThumbnail(lib, file, 2, c.minWidth, c.minHeight);
            ASSERT_EQ(t.status, c.status);
            if (c.status != 0)
                continue;
            EXPECT_TRUE(t.reduced);
            EXPECT_EQ(t.fileHeader.biWidth, 160);
            platform::BitmapInfoHeader got;
            std::memcpy(&got, t.description.data(), sizeof got);
            EXPECT_EQ(got.biWidth, c.width);
        }
    }
    // The source's sides still keep to the side limit.
    imglib::Library narrow(imglib::Limits{150, 2000});
    EXPECT_EQ(imaging::decodeForThumbnail(narrow, jpeg(dir, true), 2, 20, 15).status,
              imglib::ErrTooLarge);
    EXPECT_EQ(lib.liveHandles(), 0u);
}

} // namespace
