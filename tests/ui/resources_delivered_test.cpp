// The bitmap files delivered in the program folder, checked byte by byte as the information list
// and the bitmap readers see them.
#include "platform/Files.h"
#include "ui/resources/DeliveredFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using ui::resources::encodeBmp4;

// Reads 4-bit bitmap files back from their bytes and checks what the encoder and the delivered
// files hold. parseBmp4 picks the header fields out with u32 and u16, which read little-endian
// values without a bounds check, and turns the stored rows back into top-down colour indices. The
// tests use it first on a small picture passed through encodeBmp4, then on the files of
// deliveredFiles(). The last test writes the delivered files to a temporary folder and compares
// them with the same bytes.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

// Checks the headers of a 4-bit file and returns its colour indices, rows top-down.
std::vector<std::uint8_t> parseBmp4(const std::vector<std::uint8_t>& b, int& width, int& height) {
    EXPECT_GE(b.size(), 118u);
    // EXPECT_GE only records the failure, so this return is what keeps the header reads below
    // inside the buffer.
    if (b.size() < 118)
        return {};
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(u32(b, 6), 0u);
    EXPECT_EQ(u32(b, 10), 118u); // pixels right after 14 + 40 + 16 x 4 bytes
    EXPECT_EQ(u32(b, 14), 40u);
    width = int(u32(b, 18));
    height = int(u32(b, 22));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0); // bottom-up
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), 4);
    EXPECT_EQ(u32(b, 30), 0u); // uncompressed
    // Rows are padded to whole 4-byte units: width 3 needs 12 bits and gives (12 + 31) / 32 = 1
    // unit, 4 bytes; width 9 needs 36 bits and gives 8 bytes.
    const std::size_t rowBytes = ((4 * std::size_t(width) + 31) / 32) * 4;
    EXPECT_EQ(u32(b, 34), rowBytes * height);
    EXPECT_EQ(b.size(), 118 + rowBytes * height);
    // The pixel loops index up to the last byte of the last row, so a file of another length must
    // stop here.
    if (b.size() != 118 + rowBytes * height)
        return {};
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y) {
        // The last stored row is the top one. With height 2 and 4-byte rows, y 0 reads from 122
        // and y 1 from 118.
        const std::size_t row = 118 + rowBytes * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t byte = b[row + std::size_t(x / 2)];
            // The left pixel of a pair is the high nibble: 0x12 gives 1, then 2.
            indices.push_back(x % 2 ? byte & 15 : byte >> 4);
        }
        // An odd width leaves half a byte over: with width 3 the low nibble of byte 1 holds no
        // pixel.
        if (width % 2) {
            EXPECT_EQ(b[row + std::size_t(width / 2)] & 15, 0) << "padding nibble";
        }
        // Starts at the first byte without a pixel: with width 3 that is (3 + 1) / 2 = 2, so bytes
        // 2 and 3 are checked.
        for (std::size_t pad = (std::size_t(width) + 1) / 2; pad < rowBytes; ++pad)
            EXPECT_EQ(b[row + pad], 0) << "padding byte";
    }
    return indices;
}

TEST(DeliveredFiles, EncoderWritesBottomUpPaddedRows) {
    std::array<platform::RgbQuad, 16> colours{};
    colours[7] = {0x10, 0x20, 0x30, 0};
    colours[15] = {0xFF, 0xFE, 0xFD, 0};
    const std::vector<std::uint8_t> picture = {1,  2, 3, //
                                               15, 7, 9};
    const std::vector<std::uint8_t> file = encodeBmp4(3, 2, picture, colours);
    int w = 0, h = 0;
    EXPECT_EQ(parseBmp4(file, w, h), picture);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(file.size(), 118u + 2 * 4);
    EXPECT_EQ(file[118], 0xF7); // the bottom row comes first
    EXPECT_EQ(file[122], 0x12);
    // The colour table starts at 54, after the two headers, with 4 bytes an entry: entry 7 is at
    // 54 + 28 = 82 and entry 15 at 54 + 60 = 114.
    EXPECT_EQ(file[82], 0x10); // entry 7: blue, green, red, 0
    EXPECT_EQ(file[83], 0x20);
    EXPECT_EQ(file[84], 0x30);
    EXPECT_EQ(file[114], 0xFF); // entry 15
    EXPECT_EQ(file[116], 0xFD);
}

TEST(DeliveredFiles, EncoderRefusesIndicesThatDoNotFit) {
    const std::array<platform::RgbQuad, 16> colours{};
    // A 3 x 2 picture needs 6 indices and gets 5. In the next call the empty list does match 0 x
    // 2, so there it is the zero width itself that must be refused.
    EXPECT_THROW(encodeBmp4(3, 2, std::vector<std::uint8_t>(5), colours), std::invalid_argument);
    EXPECT_THROW(encodeBmp4(0, 2, {}, colours), std::invalid_argument);
}

TEST(DeliveredFiles, AreFourBitFilesWithTheBackgroundInEntry7) {
    const auto files = ui::resources::deliveredFiles();
    ASSERT_EQ(files.size(), 4u);
    const char* names[] = {"icbmp1.bmp", "icjpg1.bmp", "icoth1.bmp", "plugin1.bmp"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(files[i].fileName, names[i]);
        int w = 0, h = 0;
        const std::vector<std::uint8_t> pixels = parseBmp4(files[i].bytes, w, h);
        // parseBmp4 returns nothing when the length disagrees with the width and height it read;
        // this stops the test then, before front() and back() touch an empty list.
        ASSERT_EQ(pixels.size(), std::size_t(w) * h);
        // The corners are background, and so only entry 7 needs recolouring.
        EXPECT_EQ(pixels.front(), 7);
        EXPECT_EQ(pixels.back(), 7);
        EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](auto p) { return p != 7; }),
                  w * h / 4);
        // Entry 7 is a light colour, its reserved byte 0 as the list writes it.
        EXPECT_GE(files[i].bytes[82] + files[i].bytes[83] + files[i].bytes[84], 3 * 0xB0);
        EXPECT_EQ(files[i].bytes[85], 0);
    }
    // The type icons fit the rows of the information list (18 pixels apart, names from x 128,
    // icons at x 104).
    for (std::size_t i = 0; i < 3; ++i) {
        int w = 0, h = 0;
        parseBmp4(files[i].bytes, w, h);
        EXPECT_LE(h, 18);
        EXPECT_LE(w, 128 - 104);
    }
}

TEST(DeliveredFiles, AreWrittenIntoTheProgramFolder) {
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumicade-resgen-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string prefix = folder.string() + "/";
    // A file with other contents is already there, so the comparison below also proves that it is
    // replaced.
    platform::writeFileAtomic(prefix + "icbmp1.bmp", {'o', 'l', 'd'});
    ui::resources::writeDeliveredFiles(prefix);
    for (const auto& file : ui::resources::deliveredFiles())
        EXPECT_EQ(platform::readFile(prefix + std::string(file.fileName)), file.bytes)
            << file.fileName;
    // Exactly four entries: the old file was not kept beside the new one, and no temporary file
    // stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              4);
    std::filesystem::remove_all(folder);
}

} // namespace
