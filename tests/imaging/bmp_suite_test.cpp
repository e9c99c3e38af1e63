// The BMP Suite through BMPREAD and the conversion every drawing makes: good files give their
// reference renderings exactly, questionable and bad files are decoded or refused, and no file
// makes the reader hold more memory than the picture it declares.
#include "imaging/BmpFile.h"
#include "imaging/ImagingState.h"
#include "imaging/Slots.h"
#include "platform/DibPixels.h"
#include "support/AllocationMeter.h"
#include "support/TestImages.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Gives the picture behind a library handle as a surface, going through the same conversion as the
// files under test, and frees the handle. A failed handle gives nothing and is not freed.
std::optional<platform::Surface> decodeHandle(imglib::Library& lib, imglib::Handle h) {
    if (imglib::isFailure(h))
        return std::nullopt;
    void *info = nullptr, *unused1 = nullptr, *bits = nullptr, *unused2 = nullptr;
    lib.MapDIB(h, info, unused1, bits, unused2);
    platform::BitmapInfo d{};
    // The mapped block starts with the 40-byte header and the colour table follows it directly.
    // The header has to be copied first, because the number of colours to copy is worked out from
    // it.
    std::memcpy(&d.bmiHeader, info, 40);
    std::memcpy(d.bmiColors, static_cast<const std::uint8_t*>(info) + 40,
                4 * std::size_t(imaging::fileColourEntries(d.bmiHeader)));
    // MapDIB gives a pointer to the bits without a length, so the length is computed from the
    // header.
    const auto bytes = std::size_t(imaging::computedImageSize(d.bmiHeader));
    auto s = platform::decodeDib(d, {static_cast<const std::uint8_t*>(bits), bytes});
    // The bits belong to the handle, so it may be freed only after the conversion has read them.
    lib.DeleteDIB(h);
    return s;
}

// Pixels of b that differ from a; -1 when the sizes differ.
long differingPixels(const platform::Surface& a, const platform::Surface& b) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    long n = 0;
    // The top byte of a pixel is masked out, so only the 24 bits of colour are compared.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += (a.at(x, y) & 0xFFFFFF) != (b.at(x, y) & 0xFFFFFF);
    return n;
}

// Bytes of the picture the file's header declares (as 32-bit pixels), 0 for no header.
std::int64_t declaredBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The array starts as zeros and 26 bytes reach to the end of the height field, so an empty
    // file yields sides of 0.
    std::uint8_t h[26] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // Reads n bytes, lowest first, by starting from the last one: 10 27 in hexadecimal becomes
    // 0x2710, or 10000.
    auto le = [&h](int at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | h[at + i];
        return v;
    };
    // The 12-byte header stores its sides in two bytes each, at offsets 18 and 20; the others use
    // four bytes each, at 18 and 22.
    const bool core = le(14, 4) == 12;
    const std::int64_t w = core ? le(18, 2) : std::int32_t(le(18, 4));
    const std::int64_t rows = core ? le(20, 2) : std::int32_t(le(22, 4));
    return std::abs(w) * std::abs(rows) * 4;
}

class BmpSuite : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a checkout without the pictures
    // does not fail.
    void SetUp() override {
        if (!fs::exists(testsupport::testImages() / "bmpsuite-2.8"))
            GTEST_SKIP() << "no BMP Suite beside the repository (shared/testimages/bmpsuite-2.8)";
    }

    bool read(const fs::path& file) {
        st.Load.SourceFileName = file.string();
        st.Load.LoadPurpose = 1;
        st.Load.LoadFailed = 0;
        imaging::BMPREAD(st);
        return st.Load.LoadFailed == 0;
    }
    // What a window shows of the file; nothing when it is refused.
    std::optional<platform::Surface> shown(const fs::path& file) {
        if (!read(file))
            return std::nullopt;
        // The whole pixel buffer is passed, not just the picture's share of it; the description
        // tells the conversion how much to use.
        const auto& slots = st.Slots;
        return platform::decodeDib(slots.Description[0],
                                   {slots.PixelBuf.data(), slots.PixelBuf.size()});
    }
    std::optional<platform::Surface> reference(const std::string& name) {
        const fs::path png = testsupport::testImages() / "bmpsuite-2.8" / "html" / name;
        return decodeHandle(lib, lib.PNGtoDIB(png.string()));
    }

    ImagingState st;
    imglib::Library lib;
};

} // namespace

TEST_F(BmpSuite, GoodFilesLookLikeTheirReferences) {
    const auto references = testsupport::bmpSuiteReferences();
    const auto files = testsupport::testImageFiles("bmpsuite-2.8/g", ".bmp");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto picture = shown(file);
        ASSERT_TRUE(picture.has_value()) << "refused";
        // A file without an entry makes at() throw, so a new picture cannot go untested unnoticed.
        const auto& names = references.at("g/" + file.filename().string());
        ASSERT_FALSE(names.empty());
        long best = -1; // of the renderings shown, the one with the picture's layout counts
        for (const std::string& name : names) {
            const auto expected = reference(name);
            ASSERT_TRUE(expected.has_value()) << name;
            const long d = differingPixels(*expected, *picture);
            // A rendering of another size gives -1 and is passed over. Differences of -1, 12 and 0
            // leave a best of 0; if no size fits, best stays at -1 and the check below fails.
            if (d >= 0 && (best < 0 || d < best))
                best = d;
        }
        EXPECT_EQ(best, 0) << "pixels differing from " << names.front();
    }
}

// Either verdict is fine for these files. The test demands only that a file the reader takes has a
// valid layout and sides within the limit.
TEST_F(BmpSuite, OtherFilesAreDecodedOrRefused) {
    for (const char* folder : {"bmpsuite-2.8/q", "bmpsuite-2.8/b", "bmpsuite-2.8/x"}) {
        for (const fs::path& file : testsupport::testImageFiles(folder, ".bmp")) {
            SCOPED_TRACE(file.string());
            const bool accepted = read(file);
            const auto& h = st.Slots.Description[0].bmiHeader;
            if (accepted) { // what is accepted can be drawn, within the sides allowed
                EXPECT_TRUE(platform::dibLayout(h).has_value());
                EXPECT_LE(h.biWidth, 10000);
                EXPECT_LE(h.biHeight, 10000);
            }
        }
    }
}

TEST_F(BmpSuite, NoFileTakesMoreMemoryThanItsPicture) {
    if (!testsupport::AllocationMeter::available())
        GTEST_SKIP() << "memory is counted through the sanitizer's allocator";
    for (const char* folder : {"bmpsuite-2.8/g", "bmpsuite-2.8/q", "bmpsuite-2.8/b"}) {
        for (const fs::path& file : testsupport::testImageFiles(folder, ".bmp")) {
            SCOPED_TRACE(file.string());
            // Twice the picture and twice the file, plus one megabyte for everything else. A 100 x
            // 100 picture in a 24-bit file of 30054 bytes may use 80000 + 60108 + 1048576 bytes.
            const auto limit = std::size_t(2 * declaredBytes(file) + 2 * fs::file_size(file)) +
                               (std::size_t(1) << 20);
            // A new meter for each file, made after the limit is worked out, so that the peak
            // belongs to this file's reading and conversion.
            testsupport::AllocationMeter meter;
            shown(file);
            EXPECT_LE(meter.peak(), limit);
        }
    }
}
