// Load dispatch: decoder choice by extension and by format, the colour reduction paths, the
// header-only purpose, failures, and the colour tables a load leaves.
#include "bmp_fixtures.h"
#include "core/App.h"
#include "folders/WorkFiles.h"
#include "imaging/Load.h"
#include "plugins/tga_files.h"
#include "ui/TestToolkit.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using imaging_test::makeBmp;
using imaging_test::plainSpec;
using imaging_test::ScratchFolder;

// Bitwise CRC-32 as PNG chunks carry it: start with all ones, work from the low bit, invert at the
// end. Subtracting the low bit from zero gives a mask of all ones or all zeros, which applies the
// polynomial without a branch.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// PNG stores its numbers with the high byte first, so 40000 is appended as 00 00 9C 40.
void putBig32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 3; i >= 0; --i)
        v.push_back(std::uint8_t(x >> (8 * i)));
}

// A PNG whose header asks for a picture wider than the library takes.
std::vector<std::uint8_t> oversizedPng() {
    std::vector<std::uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Type and data are gathered apart from the file because the checksum covers both but not the
    // length in front of them.
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    putBig32(chunk, 40000);
    putBig32(chunk, 1);
    // Bit depth 8 and colour type 2 (true colour), then the standard compression and filter
    // methods and no interlacing. With the two sizes this makes the 13 data bytes given as the
    // length.
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
    putBig32(f, 13);
    f.insert(f.end(), chunk.begin(), chunk.end());
    putBig32(f, crc32(chunk.data(), chunk.size()));
    // Both chunks are empty, so their length is 0 and the checksum runs over the four type letters
    // alone.
    for (const char* name : {"IDAT", "IEND"}) {
        const auto* tag = reinterpret_cast<const std::uint8_t*>(name);
        putBig32(f, 0);
        f.insert(f.end(), tag, tag + 4);
        putBig32(f, crc32(tag, 4));
    }
    return f;
}

tgatest::TgaSpec tga24(int width, int height) {
    tgatest::TgaSpec s;
    s.type = 10;
    s.width = width;
    s.height = height;
    s.pixels = tgatest::pattern(width, height, 0xFFFFFF);
    return s;
}

// Gives each test a new App with its own program and image folders. Tests write a picture into the
// images folder, load it with byName or byRec, and then look at LoadFailed and slot 0. The toolkit
// is declared before the App because the App is built on it and has to be destroyed first.
struct LoadFixture : ::testing::Test {
    ui::TestToolkit t;
    std::unique_ptr<App> app;
    ScratchFolder program; // the program folder, with the TGA plug-in in it
    ScratchFolder images;

    void SetUp() override {
        app = std::make_unique<App>(t.tk);
        initFolderPaths(app->folders, program.path("") + "/", images.path(""));
        addPlugin("ifTGA.spi");
    }

    // A handle still open after a test fails it, so tests that call the library directly have to
    // delete what they get.
    void TearDown() override { EXPECT_EQ(lib().liveHandles(), 0u); }

    imglib::Library& lib() { return app->imaging.Loader.ImageLibrary; }
    imaging::LoadGlobals& load() { return app->imaging.Load; }
    platform::BitmapInfoHeader& header0() { return app->imaging.Slots.Description[0].bmiHeader; }

    // The built TGA plug-in, copied into the program folder under the given spelling.
    void addPlugin(const std::string& name) {
        // What is copied is the TGA plug-in whatever the name says, so a file routed to a copy
        // under another name must hold TGA data to load.
        std::filesystem::copy_file(LUMICADE_PROGRAM_DIR "ifTGA.spi", program.path(name),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    std::string bmp(const std::string& name, int w, int h, int bits) {
        return images.write(name, makeBmp(plainSpec(w, h, bits)));
    }

    // A JPEG, PNG or GIF made by the library from a 24-bit bitmap.
    std::string viaLibrary(const std::string& name, int w, int h) {
        // The whole target name goes into the source's name, as in "src-photo.JPG.bmp", so the
        // sources for p.png and p.jpg would not overwrite each other.
        const std::string src = bmp("src-" + name + ".bmp", w, h, 24);
        const imglib::Handle handle = lib().BMPtoDIB(src);
        const std::string out = images.path(name);
        // The comparison is case-sensitive and JPEG is the fallback, so "photo.JPG" and even
        // "x.xpm@" are written as JPEG data.
        const std::string ext = std::filesystem::path(name).extension().string();
        if (ext == ".gif")
            lib().DIBtoGIF(out, handle);
        else if (ext == ".png")
            lib().DIBtoPNG(out, handle);
        else
            lib().DIBtoJPG(out, handle, 90);
        lib().DeleteDIB(handle);
        return out;
    }

    std::string tga(const std::string& name, const tgatest::TgaSpec& s) {
        return images.write(name, tgatest::makeTga(s));
    }

    // Loads by file name with the given purpose. The tests use 1 for a full load and 3 for the
    // header alone. ColourReduction is left as the test set it.
    void byName(const std::string& file, std::uint8_t purpose = 1) {
        load().SourceFileName = file;
        load().LoadPurpose = purpose;
        imaging::LOADBYNAME(*app);
    }

    // Loads through a list of one entry, where the entry's format and not the file's extension
    // picks the decoder. It leaves LoadPurpose at 0, and a later byName sets its own.
    void byRec(const std::string& file, std::uint8_t format) {
        app->folders.ImageList[0].format = format;
        app->folders.ImageCount = 1;
        load().CurrentEntry = 0;
        load().SourceFileName = file;
        load().LoadPurpose = 0;
        imaging::LOADBYREC(*app);
    }
};

TEST_F(LoadFixture, ExtensionChoosesTheDecoder) {
    addPlugin("IFTIFF6.SPI"); // any spelling of "iftiff6.spi" is found
    struct Case {
        std::string file;
        bool ok;
        int bits;
    };
    // The last extension decides: "b.bmp.bmp" loads, while "a.bmp.xpm" fails although its contents
    // are a valid bitmap. The files are written while this table is built, before the first load
    // runs.
    const std::vector<Case> cases = {
        {viaLibrary("photo.JPG", 9, 5), true, 24},
        {viaLibrary("p.png", 9, 5), true, 24},
        {viaLibrary("g.gif", 9, 5), true, 8},
        {bmp("b.BMP", 9, 5, 8), true, 8},
        {bmp("r.rle", 9, 5, 4), true, 4},
        {tga("t.tga", tga24(9, 5)), true, 24},
        {tga("scan.nsk", tga24(9, 5)), true, 24},
        {bmp("logo.xpm", 9, 5, 8), false, 0},
        {bmp("readme", 9, 5, 8), false, 0},
        {bmp("a.txt", 9, 5, 8), false, 0},
        {viaLibrary("photo.2004.jpg", 9, 5), true, 24},
        {bmp("b.bmp.bmp", 9, 5, 8), true, 8},
        {tga("16bit.MM.cropped.tga", tga24(9, 5)), true, 24},
        {bmp("a.bmp.xpm", 9, 5, 8), false, 0},
        {viaLibrary("x.xpm@", 9, 5), false, 0}, // "ifxpm.spi" is not there
        {tga("c.pcx", tga24(9, 5)), false, 0},  // nor "ifpcx.spi"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Nearly all the pictures are 9 x 5, so without the reset a load that stored no header
        // could pass on the sizes left by the case before.
        header0() = {};
        byName(c.file);
        // Nothing here resets LoadFailed between cases, so a success after a failure also proves
        // that the load clears it.
        ASSERT_EQ(load().LoadFailed, c.ok ? 0 : 1);
        if (c.ok) {
            EXPECT_EQ(header0().biWidth, 9);
            EXPECT_EQ(header0().biHeight, 5);
            EXPECT_EQ(header0().biBitCount, c.bits);
        }
    }
}

TEST_F(LoadFixture, PluginPixelsArriveInThePixelBuffer) {
    const tgatest::TgaSpec s = tga24(6, 4);
    byName(tga("t.tga", s));
    ASSERT_EQ(load().LoadFailed, 0);
    // A row of six 24-bit pixels is 18 bytes, padded to 20.
    EXPECT_EQ(header0().biSizeImage, 4u * 20u);
    // The buffer holds the bottom row first, so the top row of four starts at byte 60, while the
    // specification's pixels begin with the top row.
    const std::uint8_t* top = app->imaging.Slots.PixelBuf.data() + 3 * 20; // bottom-up
    for (int x = 0; x < 6; ++x) {
        // The bytes lie blue, green, red, which puts red in bits 16 to 23 as in the pattern's
        // values.
        const std::uint32_t v = top[3 * x] | top[3 * x + 1] << 8 | top[3 * x + 2] << 16;
        EXPECT_EQ(v, s.pixels[std::size_t(x)]);
    }
}

// JPEG pixels arrive in the pixel buffer as the library decodes them; a JPEG that fails part-way
// leaves the picture before it. A picture above the standard size gets a buffer of exactly its
// size and the mark, which the next smaller picture gives back.
TEST_F(LoadFixture, JpegPixelsArriveWholeAndAFailedJpegLeavesThePictureBefore) {
    imaging::SlotTables& slots = app->imaging.Slots;
    const std::string good = viaLibrary("good.jpg", 9, 5);
    byName(good);
    ASSERT_EQ(load().LoadFailed, 0);
    // Decodes the same file a second time, directly through the library, as the reference for what
    // the load left in the buffer.
    const imglib::Handle h = lib().JPGtoDIB(good);
    void *info = nullptr, *u1 = nullptr, *bits = nullptr, *u2 = nullptr;
    lib().MapDIB(h, info, u1, bits, u2);
    ASSERT_EQ(header0().biSizeImage, 5u * 28u);
    EXPECT_EQ(std::memcmp(slots.PixelBuf.data(), bits, header0().biSizeImage), 0);
    // The handle goes only after the comparison has read through the mapped pointer.
    lib().DeleteDIB(h);

    // The 140 bytes are five rows of 9 * 3 = 27 bytes, each padded to 28.
    const std::vector<std::uint8_t> before(slots.PixelBuf.data(), slots.PixelBuf.data() + 140);
    // The cut picture is a different and larger one, so any rows decoded before the failure would
    // overwrite the 140 bytes kept above if they went straight into the buffer.
    std::vector<std::uint8_t> cut = imaging_test::readBytes(viaLibrary("other.jpg", 40, 30));
    cut.resize(cut.size() * 3 / 5);
    byName(images.write("cut.jpg", cut));
    EXPECT_EQ(load().LoadFailed, 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), slots.PixelBuf.data()));

    byName(viaLibrary("large.jpg", 2400, 2300));
    ASSERT_EQ(load().LoadFailed, 0);
    EXPECT_EQ(slots.PixelBufferMark, 1);
    // 2400 * 3 = 7200 bytes need no padding, so the exact size is 7200 * 2300 = 16,560,000 bytes.
    EXPECT_EQ(slots.PixelBuf.size(), 7200u * 2300u);
    // Going back to the small picture must restore the standard size as well as the mark, and the
    // pixels have to arrive in the new buffer.
    byName(good);
    EXPECT_EQ(slots.PixelBufferMark, 0);
    EXPECT_EQ(slots.PixelBuf.size(), imaging::PixelBuffer::StandardSize);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), slots.PixelBuf.data()));
}

// A photo stored sideways with EXIF orientation 6: every load gives the upright sizes, the
// header-only one (the information window's) and the reduced thumbnail's file header included.
TEST_F(LoadFixture, ATurnedPhotoLoadsUprightForEveryPurpose) {
    std::vector<std::uint8_t> jpeg = imaging_test::readBytes(viaLibrary("stored.jpg", 90, 50));
    // A minimal EXIF segment. Its length 0x22 = 34 counts itself but not the two marker bytes, so
    // the array has 36. "MM" makes the numbers inside big-endian; the directory at offset 8 has
    // one entry, tag 0x0112 (orientation), a single short with the value 6. A changed entry has to
    // keep the length right.
    const std::uint8_t exif[] = {0xFF, 0xE1, 0, 0x22, 'E', 'x', 'i', 'f', 0, 0,    'M', 'M',
                                 0,    0x2A, 0, 0,    0,   8,   0,   1,   1, 0x12, 0,   3,
                                 0,    0,    0, 1,    0,   6,   0,   0,   0, 0,    0,   0};
    // The segment goes directly behind the two-byte start marker that opens a JPEG.
    jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
    const std::string photo = images.write("turned.jpg", jpeg);
    for (const std::uint8_t purpose : {1, 3}) {
        SCOPED_TRACE(int(purpose));
        byName(photo, purpose);
        ASSERT_EQ(load().LoadFailed, 0);
        EXPECT_EQ(header0().biWidth, 50);
        EXPECT_EQ(header0().biHeight, 90);
    }
    // The minimum sizes steer how far the thumbnail load may reduce. A quarter of 50 x 90 is 12.5
    // x 22.5, rounded up to 13 x 23, which still reaches 12 both ways; an eighth would be only 7
    // wide.
    app->imaging.Loader.ThumbMinWidth = 12;
    app->imaging.Loader.ThumbMinHeight = 12;
    byRec(photo, 2);
    ASSERT_EQ(load().LoadFailed, 0);
    EXPECT_EQ(header0().biWidth, 13); // a quarter of the upright 50 x 90
    EXPECT_EQ(header0().biHeight, 23);
    // Slot 0 now describes the reduced picture, so the size of the full one has to be read from
    // the separately kept file header.
    ASSERT_TRUE(app->imaging.Loader.ThumbFileHeader.has_value());
    EXPECT_EQ(app->imaging.Loader.ThumbFileHeader->biWidth, 50);
    EXPECT_EQ(app->imaging.Loader.ThumbFileHeader->biHeight, 90);
}

TEST_F(LoadFixture, UnloadablePluginFailsTheLoad) {
    // A file of the right name that is no library: the plug-in is found, but loading it fails. The
    // picture itself is valid TGA data, so its contents are not what stops the load.
    program.write("IFPCX.SPI", {'j', 'u', 'n', 'k'});
    byName(tga("c.pcx", tga24(4, 4)));
    EXPECT_EQ(load().LoadFailed, 1);
    byRec(images.path("c.pcx"), 12);
    EXPECT_EQ(load().LoadFailed, 1);
}

// A plug-in the user added to their own folder loads; a name in both folders is the program's.
TEST_F(LoadFixture, PluginsOfTheUsersFolderLoadAfterTheProgramFolders) {
    ScratchFolder user;
    std::filesystem::copy_file(LUMICADE_PROGRAM_DIR "ifTGA.spi", user.path("ifTGA.spi"));
    // With the program's copy gone, only the one in the user's folder can serve the first load.
    std::filesystem::remove(program.path("ifTGA.spi"));
    // The order of this list is the order of preference, program folder first.
    app->folders.Work.pluginFolders = {program.path("") + "/", user.path("") + "/"};
    const std::string file = tga("u.tga", tga24(4, 4));
    byName(file);
    EXPECT_EQ(load().LoadFailed, 0);

    // Forgets the plug-in used by the first load. Otherwise the second load could go on using it
    // and not look into the folders again.
    app->imaging.Loader.Plugins = {};
    // The user's working copy is still there, so the failure shows that a broken plug-in in the
    // first folder is not replaced by one from the second.
    program.write("IFTGA.SPI", {'j', 'u', 'n', 'k'});
    byName(file);
    EXPECT_EQ(load().LoadFailed, 1) << "the program folder's file of that name is the one taken";
}

TEST_F(LoadFixture, HeaderOnlyLeavesPixelsAndPalette) {
    const std::vector<std::string> files = {viaLibrary("h.jpg", 7, 3), tga("h.tga", tga24(7, 3)),
                                            bmp("h.bmp", 7, 3, 24)};
    for (std::uint8_t reduce : {0, 1}) {
        for (const std::string& file : files) {
            SCOPED_TRACE(file + (reduce ? " reduced" : ""));
            // The mark covers far more than the picture needs, 3 rows of 24 bytes, so a write of
            // any part of it would be seen.
            std::memset(app->imaging.Slots.PixelBuf.data(), 0xAB, 4096);
            app->imaging.Slots.LogicalPalette[0].palPalEntry[5].peRed = 0x5A;
            load().ColourReduction = reduce;
            byName(file, 3);
            ASSERT_EQ(load().LoadFailed, 0);
            EXPECT_EQ(header0().biWidth, 7);
            EXPECT_EQ(header0().biHeight, 3);
            // With reduction on, the header of a JPEG or bitmap already tells the 8 bits a full
            // load would end with, while the plug-in's header stays at 24.
            EXPECT_EQ(header0().biBitCount, reduce ? (file.ends_with(".tga") ? 24 : 8) : 24);
            const std::uint8_t* p = app->imaging.Slots.PixelBuf.data();
            EXPECT_TRUE(std::all_of(p, p + 4096, [](std::uint8_t b) { return b == 0xAB; }));
            EXPECT_EQ(app->imaging.Slots.LogicalPalette[0].palPalEntry[5].peRed, 0x5A);
        }
    }
    // Nothing to write for a header: the work file is not made.
    EXPECT_FALSE(std::filesystem::exists(app->folders.Work.workIn));
}

TEST_F(LoadFixture, LibraryFailureValueFailsWithoutImport) {
    const std::string file = images.write("big.png", oversizedPng());
    // Makes sure the library answers with an error value here; the loads below would otherwise
    // test a different failure.
    ASSERT_EQ(lib().PNGtoDIB(file), imglib::ErrTooLarge);
    // A width the file does not have. If the error value were taken for a handle and imported, or
    // the header cleared on failure, the 77 would be lost.
    header0().biWidth = 77;
    byName(file);
    EXPECT_EQ(load().LoadFailed, 1);
    EXPECT_EQ(header0().biWidth, 77);
    byRec(file, 3);
    EXPECT_EQ(load().LoadFailed, 1);
    EXPECT_EQ(header0().biWidth, 77);
}

// Handles and error codes come back in the same 32-bit value, so DIBCHECK has to tell them apart
// by number: zero and the listed values from 0x10001 up are refused, a small number such as 5 is
// accepted.
TEST(DibCheck, FailureValues) {
    for (std::uint32_t v : {0u, 0x10001u, 0x10005u, 0x30001u, 0x80001u}) {
        // A new object for each value, so a LoadFailed of 1 comes from this call and not from an
        // earlier one.
        imaging::LoadGlobals load;
        EXPECT_FALSE(imaging::DIBCHECK(load, v)) << v;
        EXPECT_EQ(load.LoadFailed, 1);
    }
    imaging::LoadGlobals load;
    EXPECT_TRUE(imaging::DIBCHECK(load, 5));
    EXPECT_EQ(load.LoadFailed, 0);
}

TEST_F(LoadFixture, ColourReductionEndsWithEightBits) {
    load().ColourReduction = 1;
    for (const std::string& file :
         {viaLibrary("c.png", 11, 6), tga("c.tga", tga24(11, 6)), bmp("c.bmp", 11, 6, 24)}) {
        SCOPED_TRACE(file);
        byName(file);
        ASSERT_EQ(load().LoadFailed, 0);
        EXPECT_EQ(header0().biBitCount, 8);
        EXPECT_EQ(header0().biWidth, 11);
        // One byte per pixel now: 11 bytes to a row, padded to 12.
        EXPECT_EQ(header0().biSizeImage, 12u * 6u);
        EXPECT_EQ(load().ColourCount, 256);
    }
    // Plug-in formats go through the work file.
    EXPECT_TRUE(std::filesystem::exists(app->folders.Work.workIn));

    // By entry, bitmaps are read by the own reader and library formats are not reduced.
    byRec(images.path("c.bmp"), 1);
    // The reduction switch is still on from above, and the files are those the loop wrote, so the
    // 24 bits come from the route by entry alone.
    ASSERT_EQ(load().LoadFailed, 0);
    EXPECT_EQ(header0().biBitCount, 24);
    byRec(images.path("c.png"), 3);
    ASSERT_EQ(load().LoadFailed, 0);
    EXPECT_EQ(header0().biBitCount, 24);
}

TEST_F(LoadFixture, ImagesWithoutColourTableGetTheSystemColours) {
    auto& system = app->imaging.Slots.SystemColourTable;
    // The three channels differ for most entries, so swapped colours show: entry 100 is red 100,
    // green 155, blue 50. The palette stores red first and the bitmap's colour table blue first,
    // so a plain byte copy between them would be wrong.
    for (int i = 0; i < 256; ++i)
        system[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0};
    // References into slot 0, not copies, so the checks after each load see the tables as that
    // load left them.
    const auto& colours = app->imaging.Slots.Description[0].bmiColors;
    const auto& palette = app->imaging.Slots.LogicalPalette[0].palPalEntry;

    byName(bmp("t.bmp", 5, 5, 24));
    ASSERT_EQ(load().LoadFailed, 0);
    // The count stays 0 although the table has been filled, because it tells the colours of the
    // picture itself.
    EXPECT_EQ(load().ColourCount, 0);
    for (int i : {0, 100, 255}) {
        EXPECT_EQ(colours[i].rgbRed, i);
        EXPECT_EQ(colours[i].rgbGreen, 255 - i);
        EXPECT_EQ(colours[i].rgbBlue, i / 2);
        EXPECT_EQ(palette[std::size_t(i)].peRed, i);
        EXPECT_EQ(palette[std::size_t(i)].peBlue, i / 2);
    }

    // An image with a table keeps it, and the palette follows it.
    byName(bmp("p.bmp", 5, 5, 8));
    ASSERT_EQ(load().LoadFailed, 0);
    EXPECT_EQ(load().ColourCount, 256);
    EXPECT_EQ(palette[3].peRed, colours[3].rgbRed);
    EXPECT_EQ(palette[3].peBlue, colours[3].rgbBlue);
    // Guards the two checks above: table and palette would also agree if both had been given the
    // system colours.
    EXPECT_NE(colours[3].rgbRed, system[3].peRed);
}

TEST_F(LoadFixture, FormatChoosesTheDecoderByEntry) {
    // One file is tried under several formats, so only the format can make the difference between
    // loading and failing.
    const std::string t = tga("t.tga", tga24(4, 4));
    struct Case {
        std::string file;
        std::uint8_t format;
        bool ok;
    };
    const std::vector<Case> cases = {
        {bmp("a.bmp", 4, 4, 8), 1, true},
        {viaLibrary("a.jpg", 4, 4), 2, true},
        {viaLibrary("a.gif", 4, 4), 4, true},
        {t, 8, true},
        {t, 16, false}, // "iftiff6.spi" missing
        {t, 0, false},
        {t, 24, false},
        {viaLibrary("b.jpg", 4, 4), 3, false}, // a JPEG is no PNG
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " as " + std::to_string(c.format));
        byRec(c.file, c.format);
        EXPECT_EQ(load().LoadFailed, c.ok ? 0 : 1);
    }
    load().CurrentEntry = -1;
    imaging::LOADBYREC(*app);
    EXPECT_EQ(load().LoadFailed, 1);
}

// Descriptions as a plug-in could hand them over: refused unless they fit their blocks.
TEST_F(LoadFixture, ImportRefusesDescriptionsThatDoNotFit) {
    // Builds a block of 40 + 256 * 4 = 1064 bytes whatever the header claims. The case's
    // descriptionBytes then says how much of it is offered, so a table can be cut off without
    // reading outside real memory.
    auto describe = [](int w, int h, int bits, std::uint32_t sizeImage = 0,
                       std::uint32_t clrUsed = 0, std::uint32_t size = 40) {
        std::vector<std::uint8_t> d(40 + 1024, 0);
        platform::BitmapInfoHeader hd;
        hd.biSize = size;
        hd.biWidth = w;
        hd.biHeight = h;
        hd.biBitCount = std::uint16_t(bits);
        hd.biSizeImage = sizeImage;
        hd.biClrUsed = clrUsed;
        std::memcpy(d.data(), &hd, 40);
        return d;
    };
    const std::vector<std::uint8_t> pixels(1000, 7);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> description;
        std::size_t descriptionBytes;
        std::size_t pixelBytes;
        bool ok;
    };
    // A 4 x 4 picture takes 4 * 12 = 48 bytes at 24 bits and 4 * 4 = 16 at 8 bits, so 47 is one
    // byte short. A table of 256 entries needs the full 1064 bytes. An overlarge biSizeImage is no
    // reason to refuse: 900 is cut to the 48 bytes there are.
    const std::vector<Case> cases = {
        {"plain", describe(4, 4, 24), 40, 48, true},
        {"8-bit with its table", describe(4, 4, 8), 1064, 16, true},
        {"table beyond the block", describe(4, 4, 8), 40 + 100, 16, false},
        {"short header", describe(4, 4, 24), 39, 48, false},
        {"pixels beyond the block", describe(4, 4, 24), 40, 47, false},
        {"size image beyond the block", describe(4, 4, 24, 900), 40, 48, true}, // capped
        {"300 colours", describe(4, 4, 8, 0, 300), 1064, 16, false},
        {"108-byte header", describe(4, 4, 24, 0, 0, 108), 1064, 48, false},
        {"top-down", describe(4, -4, 24), 40, 48, false},
        {"7 bits", describe(4, 4, 7), 40, 48, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, because a failure left from the one before would make the next
        // success look failed.
        load().LoadFailed = 0;
        load().LoadPurpose = 1;
        const bool ok = imaging::DIBIMPORT(app->imaging, {c.description.data(), c.descriptionBytes},
                                           {pixels.data(), c.pixelBytes});
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(load().LoadFailed, c.ok ? 0 : 1);
        if (ok) {
            // The import also fills in a size given as 0, so the header ends with the real byte
            // count in every accepted case.
            EXPECT_EQ(header0().biSizeImage, std::uint32_t(c.pixelBytes));
        }
    }
}

} // namespace
