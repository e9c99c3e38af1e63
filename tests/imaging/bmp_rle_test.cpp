// Run-length files read by BMPREAD stay compressed and are decoded when they are drawn.
#include "bmp_fixtures.h"
#include "imaging/BmpFile.h"
#include "imaging/Scaling.h"
#include "scale_fixture.h"

using namespace imaging_test;

namespace {

struct RleCase {
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    std::vector<std::uint8_t> stream;
};

// Four colours; entry 0 is what skipped pixels show.
const platform::ColorRef Palette[4] = {0x101010, 0x0000FF, 0x00FF00, 0xFF0000};

} // namespace

TEST_F(DrawFixture, RunLengthFilesAreDrawnRight) {
    // 5 x 3, rows from the bottom: a run of two, a delta (2 right, 1 up) to the last column, one
    // pixel, end of line, an absolute run of three, end of bitmap. Expected, top row first (0 =
    // skipped, shown in colour 0):
    const int want[3][5] = {{2, 3, 1, 0, 0}, {0, 0, 0, 0, 3}, {1, 1, 0, 0, 0}};
    const RleCase cases[] = {
        {"RLE8", 8, platform::BI_RLE8, {2, 1, 0, 2, 2, 1, 1, 3, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}},
        {"RLE4",
         4,
         platform::BI_RLE4,
         {2, 0x11, 0, 2, 2, 1, 1, 0x30, 0, 0, 0, 3, 0x23, 0x10, 0, 1}},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec s;
        s.width = 5;
        s.height = 3;
        s.bits = c.bits;
        s.compression = c.compression;
        s.sizeImage = std::uint32_t(c.stream.size());
        s.clrUsed = 4;
        for (platform::ColorRef p : Palette)
            for (std::uint8_t b :
                 {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(0)})
                s.colours.push_back(b);
        s.pixels = c.stream;
        st().Load.SourceFileName = dir.write("run.rle", makeBmp(s));
        st().Load.LoadFailed = 0;
        imaging::BMPREAD(st());
        ASSERT_EQ(st().Load.LoadFailed, 0);
        EXPECT_EQ(st().Slots.Description[0].bmiHeader.biCompression, c.compression);

        target(5, 3, 0, 0);
        st().Draw.SourceSlot = 3;
        st().Draw.DestSlot = 2;
        imaging::VIEWDRAW(*app);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(windowPixel(x, y), Palette[want[y][x]]) << x << "," << y;
    }
}
