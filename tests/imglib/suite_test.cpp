// The public test collections through the library: every PngSuite picture as libpng gives its
// stored samples (no gamma), the corrupt ones refused; the BMP Suite's good files as their
// reference renderings; and no file holding more memory than the picture it declares.
#include "imglib/Fixtures.h"
#include "support/AllocationMeter.h"
#include "support/TestImages.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <png.h>

using namespace imgtest;
namespace fs = std::filesystem;

namespace {

// A picture as colours, rows top-down.
struct Colours {
    int width = 0;
    int height = 0;
    // Rows follow each other without padding, so pixel (x, y) is at y * width + x.
    std::vector<Rgb> pixels;
};

// Takes over the handle: the colours are copied out and the handle is deleted, so the caller must
// not use it afterwards.
Colours coloursOf(imglib::Library& lib, imglib::Handle h) {
    const View v(lib, h);
    Colours c{v.header.biWidth, v.header.biHeight, {}};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.pixels.push_back(v.at(x, y));
    lib.DeleteDIB(h);
    return c;
}

std::uint8_t overWhite(int v, int alpha) {
    // Adding 127 rounds to the nearest level. For v = 10 and alpha = 100 the sum is 40525, or
    // 158.9 when divided by 255; the result is 159, where plain integer division would give 158.
    return std::uint8_t((v * alpha + 255 * (255 - alpha) + 127) / 255);
}

// libpng's own reading of the stored samples: palette entries and grey as RGB, 16 bits scaled
// to 8, alpha channels and tRNS transparency over white. Palette indexes are looked up here,
// with their tRNS alphas.
struct Stored {
    Colours picture;
    std::vector<png_byte> rows; // one byte per index, or red, green, blue, alpha
    // This pointer and alphas refer to memory that libpng keeps with the info struct, so they are
    // valid only until that struct is destroyed.
    png_colorp palette = nullptr;
    int paletteSize = 0;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    double decodingGamma = 0; // the exponent a gAMA chunk gives where it changes the picture
};

// The exponent of a gAMA chunk the library applies: without sRGB or iCCP, and not 1/2.2 (which
// stands for sRGB).
double decodingGamma(png_structp png, png_infop info) {
    double g = 0;
    // The order matters: png_get_gAMA fills g, and g <= 0 is ruled out before the division. A gAMA
    // of 0.45455 gives 2.2 and returns 0, meaning no correction; a gAMA of 1.0 returns the
    // exponent 1.
    if (png_get_valid(png, info, PNG_INFO_sRGB) || png_get_valid(png, info, PNG_INFO_iCCP) ||
        !png_get_gAMA(png, info, &g) || g <= 0 || std::abs(1 / g - 2.2) < 0.02)
        return 0;
    return 1 / g;
}

bool readStored(std::FILE* file, png_structp png, png_infop info, Stored& out) {
    // libpng reports a fatal error by jumping back here, where setjmp then returns nonzero. The
    // caller still has to destroy the structs and close the file.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    out.decodingGamma = decodingGamma(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        // Spreads indexes of 1, 2 or 4 bits to one byte each, the form in which storedSamples
        // looks them up.
        png_set_packing(png);
        png_get_PLTE(png, info, &out.palette, &out.paletteSize);
        if (!png_get_tRNS(png, info, &out.alphas, &out.alphaCount, nullptr))
            out.alphaCount = 0;
    } else {
        // Together these steps turn each non-palette format into four bytes a pixel. The last one
        // adds an opaque alpha only where neither the file nor its tRNS chunk supplied one.
        png_set_tRNS_to_alpha(png);
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Has to follow the transformations and precede the row size query, because it makes the info
    // struct describe the converted rows. A row of 32 pixels then counts 128 bytes as RGBA, or 32
    // as indexes.
    png_read_update_info(png, info);
    out.picture.width = int(png_get_image_width(png, info));
    out.picture.height = int(png_get_image_height(png, info));
    const std::size_t stride = png_get_rowbytes(png, info);
    out.rows.resize(stride * std::size_t(out.picture.height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < out.picture.height; ++y)
        pointers.push_back(out.rows.data() + stride * std::size_t(y));
    png_read_image(png, pointers.data());
    return true;
}

// A sample of a picture that decodes as v^exponent, in sRGB.
std::uint8_t toSrgb(std::uint8_t v, double exponent) {
    // Decodes to linear light, then applies the sRGB curve. With exponent 1, a sample of 128 is
    // 0.502 linear, 0.737 encoded, and becomes 188.
    const double l = std::pow(v / 255.0, exponent);
    const double e = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return std::uint8_t(std::lround(std::clamp(e, 0.0, 1.0) * 255));
}

std::optional<Colours> storedSamples(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Stored s;
    const bool ok = readStored(file, png, info, s);
    std::vector<Rgb> palette;
    // Blended before the structs are destroyed, since the entries live in them. A tRNS chunk may
    // be shorter than the palette; entries beyond it are opaque.
    for (int i = 0; i < s.paletteSize; ++i) {
        const png_byte a = i < s.alphaCount ? s.alphas[i] : 255;
        palette.push_back(Rgb{overWhite(s.palette[i].red, a), overWhite(s.palette[i].green, a),
                              overWhite(s.palette[i].blue, a)});
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!ok)
        return std::nullopt;
    Colours& c = s.picture;
    // The palette is filled only for palette images, so an empty one means that the rows hold
    // RGBA.
    if (!palette.empty()) {
        for (const png_byte index : s.rows)
            c.pixels.push_back(index < palette.size() ? palette[index] : Rgb{});
    } else {
        for (std::size_t i = 0; i + 3 < s.rows.size(); i += 4)
            c.pixels.push_back(Rgb{overWhite(s.rows[i], s.rows[i + 3]),
                                   overWhite(s.rows[i + 1], s.rows[i + 3]),
                                   overWhite(s.rows[i + 2], s.rows[i + 3])});
    }
    // The curve comes after the blend over white, and it maps 255 to 255, so a fully transparent
    // pixel stays white.
    if (s.decodingGamma > 0)
        for (Rgb& p : c.pixels)
            p = Rgb{toSrgb(p.r, s.decodingGamma), toSrgb(p.g, s.decodingGamma),
                    toSrgb(p.b, s.decodingGamma)};
    return c;
}

long differingPixels(const Colours& a, const Colours& b, int tolerance = 0) {
    // A different size gives -1, which fails a comparison with 0 just as differing pixels do. It
    // also guarantees that b can be indexed over the range of a.
    if (a.width != b.width || a.height != b.height)
        return -1;
    long n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgb p = a.pixels[i], q = b.pixels[i];
        n += std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance ||
             std::abs(p.b - q.b) > tolerance;
    }
    return n;
}

bool present(const char* folder) {
    return fs::exists(testsupport::testImages() / folder);
}

// 32-bit pixels of the picture a PNG or bitmap header declares.
std::size_t declaredBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // 26 bytes reach the end of the height field in both formats: bytes 20 to 23 in a PNG, 22 to
    // 25 in a bitmap. Anything a shorter file lacks stays zero.
    std::uint8_t h[26] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto be32 = [&h](int at) {
        return std::uint64_t(h[at]) << 24 | std::uint64_t(h[at + 1]) << 16 | h[at + 2] << 8 |
               h[at + 3];
    };
    auto le = [&h](int at, int n) {
        std::uint32_t v = 0;
        // Goes from the highest byte down, so the bytes 0x20 0x03 give 0x0320 = 800.
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | h[at + i];
        return v;
    };
    if (h[0] == 0x89) // IHDR width and height
        return std::size_t(be32(16) * be32(20) * 4);
    // The header size at byte 14 tells the layouts apart: the 12-byte core header has 16-bit sides
    // at 18 and 20, the longer ones 32-bit sides at 18 and 22.
    const bool core = le(14, 4) == 12;
    const std::int64_t w = core ? le(18, 2) : std::int32_t(le(18, 4));
    const std::int64_t rows = core ? le(20, 2) : std::int32_t(le(22, 4));
    return std::size_t(std::abs(w) * std::abs(rows) * 4);
}

} // namespace

TEST(PngSuite, PicturesShowTheirSamplesInSrgbAndCorruptFilesAreRefused) {
    if (!present("pngsuite"))
        GTEST_SKIP() << "no PngSuite beside the repository (shared/testimages/pngsuite)";
    imglib::Library lib;
    const auto files = testsupport::testImageFiles("pngsuite", ".png");
    // Without this, an empty folder would pass with nothing checked.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const imglib::Handle h = lib.PNGtoDIB(file.string());
        // In this collection a leading x marks the corrupt files. One that decodes anyway is
        // reported and its handle released, and the loop goes on.
        if (file.filename().string()[0] == 'x') {
            EXPECT_TRUE(imglib::isFailure(h));
            if (!imglib::isFailure(h))
                lib.DeleteDIB(h);
            continue;
        }
        ASSERT_FALSE(imglib::isFailure(h)) << std::hex << h;
        const Colours shown = coloursOf(lib, h);
        const std::optional<Colours> stored = storedSamples(file);
        ASSERT_TRUE(stored.has_value());
        // Tone curves through lcms2's tables and the formula above differ by a level.
        EXPECT_EQ(differingPixels(*stored, shown, 1), 0);
    }
}

// The good files through the library's bitmap reader, which the sharp view uses.
TEST(BmpSuite, GoodFilesLookLikeTheirReferencesThroughTheLibrary) {
    if (!present("bmpsuite-2.8"))
        GTEST_SKIP() << "no BMP Suite beside the repository (shared/testimages/bmpsuite-2.8)";
    imglib::Library lib;
    const auto references = testsupport::bmpSuiteReferences();
    const fs::path html = testsupport::testImages() / "bmpsuite-2.8" / "html";
    for (const fs::path& file : testsupport::testImageFiles("bmpsuite-2.8/g", ".bmp")) {
        SCOPED_TRACE(file.filename().string());
        const imglib::Handle h = lib.BMPtoDIB(file.string());
        ASSERT_FALSE(imglib::isFailure(h)) << std::hex << h;
        const Colours shown = coloursOf(lib, h);
        // Stays -1 until a reference of the same size turns up, so a file with no such reference
        // fails. Otherwise the closest one counts: differences of 12, -1 and 0 give 0.
        long best = -1;
        for (const std::string& name : references.at("g/" + file.filename().string())) {
            const imglib::Handle r = lib.PNGtoDIB((html / name).string());
            ASSERT_FALSE(imglib::isFailure(r)) << name;
            const long d = differingPixels(coloursOf(lib, r), shown);
            if (d >= 0 && (best < 0 || d < best))
                best = d;
        }
        EXPECT_EQ(best, 0);
    }
}

TEST(Suites, NoFileTakesMoreMemoryThanItsPicture) {
    if (!present("bmpsuite-2.8") || !present("pngsuite"))
        GTEST_SKIP() << "no test collections beside the repository (shared/testimages)";
    if (!testsupport::AllocationMeter::available())
        GTEST_SKIP() << "memory is counted through the sanitizer's allocator";
    imglib::Library lib;
    struct Folder {
        const char* name;
        const char* extension;
        // A pointer to a member function, so that one loop can run both decoders.
        imglib::Handle (imglib::Library::*decoder)(const std::string&);
    } const folders[] = {{"bmpsuite-2.8/g", ".bmp", &imglib::Library::BMPtoDIB},
                         {"bmpsuite-2.8/q", ".bmp", &imglib::Library::BMPtoDIB},
                         {"bmpsuite-2.8/b", ".bmp", &imglib::Library::BMPtoDIB},
                         {"pngsuite", ".png", &imglib::Library::PNGtoDIB}};
    for (const Folder& folder : folders) {
        for (const fs::path& file : testsupport::testImageFiles(folder.name, folder.extension)) {
            SCOPED_TRACE(file.string());
            // Allows two 32-bit pictures, twice the file and 1 MiB for fixed costs. A 32 x 32
            // picture in a file of 200 bytes may take 8192 + 400 + 1048576 bytes.
            const std::size_t limit =
                2 * declaredBytes(file) + 2 * fs::file_size(file) + (std::size_t(1) << 20);
            testsupport::AllocationMeter meter;
            // Success is not checked, only the memory used on the way, so a refused file has to
            // keep to the limit as well.
            const imglib::Handle h = (lib.*folder.decoder)(file.string());
            lib.DeleteDIB(h);
            EXPECT_LE(meter.peak(), limit);
        }
    }
}
