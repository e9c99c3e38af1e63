// Pictures with colour profiles come out in sRGB; pictures without, and with profiles that cannot
// be used, come out as stored.
#include "imglib/ColourProfile.h"
#include "imglib/Fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>
#include <random>

using namespace imgtest;

namespace {

// The tests make small pictures with the fixtures, give them colour information, decode them
// through imglib::Library and compare the pixels with the source picture, ImageMagick's output,
// lcms2's floating-point result or levels worked out beforehand. decodeJpeg and decodePng write
// the bytes to a temporary folder, load them and hand the handle to pixelsOf, which copies the
// colours out and deletes the handle. Three tests at the end call imglib::colour::Conversion
// directly on raw pixels for at least part of their work. Every test but the last, which builds
// its own profiles, reads profiles installed on the system and skips itself where its check finds
// one absent; some also need ImageMagick's convert command.
const std::string Colord = "/usr/share/color/icc/colord/";

// An absent file gives empty bytes instead of a failure, which is what the tests look at to decide
// on a skip.
Bytes profile(const std::string& path) {
    return std::filesystem::exists(path) ? readBytes(path) : Bytes{};
}

// Hue across, from saturated at the top to pale at the bottom: colours inside sRGB.
Picture vivid(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The position on the colour wheel runs over [0, 6): the whole part picks one of the
            // six rows below and f is the way through that sector. With width 96, x = 24 gives h =
            // 1.5 and f = 0.5, so row 1 yields {0.5, 1, 0}, which at y = 0 becomes (140, 240, 40).
            const double h = 6.0 * x / width, f = h - int(h);
            const double pale = double(y) / height;
            // Levels stay from 40 up to 240, because pale is below 1 and v lies in 0 to 1. Keeping
            // away from 0 and 255 leaves room for a conversion to move a channel either way
            // without clipping.
            const auto level = [&](double v) {
                return std::uint8_t(40 + 200 * (pale + (1 - pale) * v));
            };
            const double rgb[6][3] = {{1, f, 0},     {1 - f, 1, 0}, {0, 1, f},
                                      {0, 1 - f, 1}, {f, 0, 1},     {1, 0, 1 - f}};
            const double* c = rgb[int(h) % 6];
            p.colour.push_back({level(c[0]), level(c[1]), level(c[2])});
        }
    return p;
}

Bytes rgbSamples(const Picture& p) {
    Bytes s;
    for (const Rgb& c : p.colour)
        s.insert(s.end(), {c.r, c.g, c.b});
    return s;
}

// The share of pixels whose every channel lies within 3 % of the expected picture's.
double shareWithin3Percent(imglib::Library& lib, imglib::Handle h, const Picture& p) {
    // The handle's picture must be at least as large as p, since p's size drives the loops, and p
    // must have pixels or the final division has no meaning.
    const View v(lib, h);
    int near = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb a = v.at(x, y), b = p.at(x, y);
            // The whole comparison is one bool added as 0 or 1, so a single channel that is off
            // loses the pixel. The limit of 7 levels is 3 % of 255 (7.65) rounded down.
            near +=
                std::abs(a.r - b.r) <= 7 && std::abs(a.g - b.g) <= 7 && std::abs(a.b - b.b) <= 7;
        }
    return double(near) / (p.width * p.height);
}

TEST(ColourProfiles, WideGamutFilesComeOutInSrgb) {
    if (profile(Colord + "AdobeRGB1998.icc").empty())
        GTEST_SKIP() << "no colord profiles";
    TempDir dir;
    const Picture source = vivid(96, 64);
    writeBytes(
        dir.file("source.png"),
        pngFile(
            {source.width, source.height, PNG_COLOR_TYPE_RGB, 8, false, {}, rgbSamples(source)}));
    for (const char* space : {"AdobeRGB1998", "ProPhotoRGB"})
        for (const char* type : {"jpg", "png"}) {
            SCOPED_TRACE(std::string(space) + " " + type);
            // The source carries no profile, so the first -profile only declares it as sRGB and
            // the second converts the samples into the wide space. Dropping the first would leave
            // ImageMagick without a starting space to convert from.
            const std::string convert = "convert '" + dir.file("source.png") + "' -profile '" +
                                        Colord + "sRGB.icc' -profile '" + Colord + space +
                                        ".icc' -depth 8 -quality 95 ";
            const std::string tagged = dir.file(std::string("tagged.") + type);
            const std::string bare = dir.file(std::string("bare.") + type);
            ASSERT_EQ(std::system((convert + "'" + tagged + "'").c_str()), 0);
            // The same conversion with -strip has the wide-space samples but no profile, so a
            // decoder can only show them as stored.
            ASSERT_EQ(std::system((convert + "-strip '" + bare + "'").c_str()), 0);
            imglib::Library lib;
            const imglib::Handle t = lib.ToDIB(tagged), b = lib.ToDIB(bare);
            ASSERT_FALSE(imglib::isFailure(t));
            ASSERT_FALSE(imglib::isFailure(b));
            // Of the 6144 pixels, at most 122 may fall outside the limit.
            EXPECT_GE(shareWithin3Percent(lib, t, source), 0.98);
            EXPECT_LT(shareWithin3Percent(lib, b, source), 0.5); // the fixture shows the fault
        }
}

// Every pixel of the handle's picture.
std::vector<Rgb> pixelsOf(imglib::Library& lib, imglib::Handle h) {
    // This records a failure without ending the test, and the empty list returned below is what
    // callers see. Those that index the result must therefore check that it is not empty.
    EXPECT_FALSE(imglib::isFailure(h)) << std::hex << h;
    std::vector<Rgb> out;
    if (imglib::isFailure(h))
        return out;
    const View v(lib, h);
    for (int y = 0; y < v.header.biHeight; ++y)
        for (int x = 0; x < v.header.biWidth; ++x)
            out.push_back(v.at(x, y));
    // The view points into the handle's bitmap, so all colours are copied before the handle goes.
    // Callers must not use the handle afterwards.
    lib.DeleteDIB(h);
    return out;
}

std::vector<Rgb> decodeJpeg(const Bytes& file) {
    TempDir dir;
    writeBytes(dir.file("f.jpg"), file);
    imglib::Library lib;
    return pixelsOf(lib, lib.JPGtoDIB(dir.file("f.jpg")));
}

TEST(ColourProfiles, JpegProfileInSeveralSegments) {
    Bytes adobe = profile(Colord + "AdobeRGB1998.icc");
    if (adobe.empty())
        GTEST_SKIP() << "no colord profiles";
    Picture flat = vivid(24, 16);
    const Bytes plain = jpegFile(flat, {3, false, 1, 1, false, 0, 90});
    const std::vector<Rgb> untagged = decodeJpeg(plain);
    const std::vector<Rgb> whole = decodeJpeg(withIccProfile(plain, adobe));
    // Guards the equalities below: a decoder that ignored every profile would pass those, but not
    // this.
    EXPECT_NE(whole, untagged);
    EXPECT_EQ(decodeJpeg(withIccProfile(plain, adobe, 3)), whole);
    // Padded past one segment's room; the header's size says so.
    Bytes large = adobe;
    // One APP2 segment holds at most 65535 - 2 - 14 = 65519 profile bytes, after its length field
    // and the ICC header, so 150000 bytes need three segments.
    large.resize(150000, 0);
    // The first four bytes of an ICC profile are its size, big-endian: 0x000249F0 is 150000.
    // Change them together with the resize above, or the header contradicts the data.
    large[0] = 0, large[1] = 0x02, large[2] = 0x49, large[3] = 0xF0;
    EXPECT_EQ(decodeJpeg(withIccProfile(plain, large)), whole);
}

TEST(ColourProfiles, UnusableProfilesLeaveThePictureAsStored) {
    const Bytes adobe = profile(Colord + "AdobeRGB1998.icc");
    const Bytes grey = profile("/usr/share/color/icc/Gray.icc");
    const Bytes srgb = profile(Colord + "sRGB.icc");
    if (adobe.empty() || grey.empty() || srgb.empty())
        GTEST_SKIP() << "no colord or icc-profiles-free profiles";
    const Picture p = vivid(24, 16);
    const Bytes plain = jpegFile(p, {3, false, 1, 1, false, 0, 90});
    const std::vector<Rgb> untagged = decodeJpeg(plain);
    Bytes firstOfTwo = withIccProfile(plain, adobe, 2);
    // Offset of the second segment: 2 bytes of start marker, then the first segment's marker and
    // length (4), ICC header (14) and its piece, which takes the odd byte. For a profile of 561
    // bytes that is 20 + 281 = 301, and the erase removes 18 + 280 bytes. The segment left behind
    // still says it is one of two, so the profile can't be completed.
    const std::size_t second = 2 + 4 + 14 + (adobe.size() + 1) / 2;
    firstOfTwo.erase(firstOfTwo.begin() + std::ptrdiff_t(second),
                     firstOfTwo.begin() + std::ptrdiff_t(second + 4 + 14 + adobe.size() / 2));
    // Each case must decode to exactly the untagged pixels, with no tolerance, so even a
    // conversion that moved one level by rounding would fail. That is why sRGB itself belongs
    // here: it has to be recognised and skipped.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"truncated", withIccProfile(plain, Bytes(adobe.begin(), adobe.begin() + 300))},
        {"grey profile on colour", withIccProfile(plain, grey)},
        {"not a profile", withIccProfile(plain, Bytes(400, 0x5A))},
        {"half of it", firstOfTwo},
        {"sRGB itself", withIccProfile(plain, srgb)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeJpeg(c.file), untagged) << c.name;
}

std::vector<Rgb> decodePng(const PngSpec& spec) {
    TempDir dir;
    writeBytes(dir.file("f.png"), pngFile(spec));
    imglib::Library lib;
    return pixelsOf(lib, lib.PNGtoDIB(dir.file("f.png")));
}

TEST(ColourProfiles, PngChunksInOrderOfPrecedence) {
    const Bytes adobe = profile(Colord + "AdobeRGB1998.icc");
    if (adobe.empty())
        GTEST_SKIP() << "no colord profiles";
    // The dark red tells the sources apart. Taken as Display P3, 128 is 0.216 of linear light,
    // times 1.225 is 0.264 in sRGB's red, about level 140, while green and blue fall just below
    // zero and clip to 0. Had gAMA of 1 won instead, red would come out as 188.
    const Bytes mid{128, 128, 128}, red{128, 0, 0};
    // cICP holds primaries, transfer function, matrix and full-range flag. 12 and 13 are Display
    // P3 primaries with sRGB's curve; 9 and 16 are BT.2020 primaries with PQ.
    const Bytes p3{12, 13, 0, 1}, pq{9, 16, 0, 1};
    PngSpec rgb{1, 1, PNG_COLOR_TYPE_RGB, 8, false, {}, mid};
    // The spec is taken by value, so each case changes its own copy and the shared base stays as
    // it is.
    const auto with = [](PngSpec s, auto change) {
        change(s);
        return s;
    };
    const struct {
        const char* name;
        PngSpec spec;
        Rgb expected;
    } cases[] = {
        {"linear gAMA", with(rgb, [](PngSpec& s) { s.gamma = 1.0; }), {188, 188, 188}},
        {"gAMA of 1/2.2 on sRGB's primaries taken as sRGB",
         with(rgb,
              [](PngSpec& s) {
                  // A dark level shows the difference between the curves. Read as a pure 2.2
                  // power, 7 is about 0.00037 of linear light, which sRGB's straight part near
                  // black encodes as level 1; taken as sRGB it stays 7.
                  s.samples = {7, 7, 7}, s.gamma = 0.45455;
                  s.chromaticities = {0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
              }),
         {7, 7, 7}},
        {"sRGB chunk over gAMA",
         with(rgb, [](PngSpec& s) { s.gamma = 1.0, s.srgb = true; }),
         {128, 128, 128}},
        {"cICP of Display P3 over gAMA",
         with(rgb, [&](PngSpec& s) { s.samples = red, s.cicp = p3, s.gamma = 1.0; }),
         {140, 0, 0}},
        {"cICP of PQ left alone",
         with(rgb, [&](PngSpec& s) { s.samples = red, s.cicp = pq; }),
         {128, 0, 0}},
        {"iCCP over gAMA",
         with(rgb, [&](PngSpec& s) { s.samples = red, s.icc = adobe, s.gamma = 1.0; }),
         {150, 0, 0}},
        {"interlaced",
         with(rgb, [](PngSpec& s) { s.gamma = 1.0, s.interlace = true; }),
         {188, 188, 188}},
        {"grey 8-bit", {1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {128}, {}, 1.0}, {188, 188, 188}},
        {"grey 4-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 4, false, {}, {0x88}, {}, 1.0}, {193, 193, 193}},
        {"palette",
         {1, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{128, 128, 128}}, {0}, {}, 1.0},
         {188, 188, 188}},
    };
    for (const auto& c : cases) {
        const std::vector<Rgb> got = decodePng(c.spec);
        // An empty result has no first pixel to look at, so the test ends here.
        ASSERT_FALSE(got.empty()) << c.name;
        EXPECT_NEAR(got[0].r, c.expected.r, 1) << c.name;
        EXPECT_NEAR(got[0].g, c.expected.g, 1) << c.name;
        EXPECT_NEAR(got[0].b, c.expected.b, 1) << c.name;
    }
}

// A grey profile of gamma 1 (icc-profiles-free's) on grey JPEG and PNG pictures turns their levels
// into sRGB's: 128 of linear light is sRGB's 188.
TEST(ColourProfiles, GreyProfileOnGreyPictures) {
    const Bytes linearGrey = profile("/usr/share/color/icc/Gray.icc");
    if (linearGrey.empty())
        GTEST_SKIP() << "no icc-profiles-free profiles";
    Picture flat;
    flat.width = flat.height = 8;
    // Level 128 becomes zero after JPEG's level shift, so the flat picture loses nothing to
    // quantisation and the decoded input to the profile is exactly 128.
    flat.colour.assign(64, {128, 128, 128});
    const std::vector<Rgb> jpeg =
        decodeJpeg(withIccProfile(jpegFile(flat, {1, false, 1, 1, false, 0, 100}), linearGrey));
    const std::vector<Rgb> png =
        decodePng({1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {128}, linearGrey});
    for (const std::vector<Rgb>* got : {&jpeg, &png}) {
        ASSERT_FALSE(got->empty());
        EXPECT_NEAR(got->back().r, 188, 1);
        EXPECT_EQ(got->back().g, got->back().r);
        EXPECT_EQ(got->back().b, got->back().r);
    }
}

TEST(ColourProfiles, PaletteAndTrueColourAgree) {
    const Bytes adobe = profile(Colord + "AdobeRGB1998.icc");
    if (adobe.empty())
        GTEST_SKIP() << "no colord profiles";
    const std::vector<Rgb> colours{{200, 50, 50}, {20, 180, 90}, {250, 250, 10}};
    PngSpec palette{3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, colours, {0, 1, 2}, adobe};
    PngSpec rgb{3, 1, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, adobe};
    for (const Rgb& c : colours)
        rgb.samples.insert(rgb.samples.end(), {c.r, c.g, c.b});
    // The palette file has its entries converted or its pixels looked up first, the other file
    // holds the same colours directly; both routes may round differently, hence the tolerance of 1
    // below.
    const std::vector<Rgb> a = decodePng(palette), b = decodePng(rgb);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    // Shows that a conversion took place, as two unconverted pictures would agree as well.
    EXPECT_NE(a[0], colours[0]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i].r, b[i].r, 1);
        EXPECT_NEAR(a[i].g, b[i].g, 1);
        EXPECT_NEAR(a[i].b, b[i].b, 1);
    }
}

// The display's profile: sRGB pictures converted into it as ImageMagick converts them; a display
// in sRGB, or with a profile that cannot be used, changes nothing.
TEST(ColourProfiles, DisplayProfileAsImageMagickConverts) {
    const std::string adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    const Bytes display = profile(adobe), srgb = profile(Colord + "sRGB.icc");
    if (display.empty() || srgb.empty())
        GTEST_SKIP() << "no colord or icc-profiles-free profiles";
    TempDir dir;
    ASSERT_EQ(
        std::system(("convert -size 1x1 xc:'rgb(200,60,40)' -profile '" + Colord +
                     "sRGB.icc' -profile '" + adobe + "' -depth 8 '" + dir.file("want.ppm") + "'")
                        .c_str()),
        0);
    const Bytes want = readBytes(dir.file("want.ppm"));
    ASSERT_GE(want.size(), 3u);
    // A PPM ends with its pixel data, so the last three bytes are the last pixel's red, green and
    // blue and the header needs no parsing.
    const std::uint8_t* rgb = want.data() + want.size() - 3;
    using imglib::colour::Conversion;
    using imglib::colour::Layout;
    // The same rgb(200,60,40) in Bgrx order; the 255 is there to show that the fourth byte is left
    // alone.
    std::uint8_t bgrx[4] = {40, 60, 200, 255};
    const Conversion c = Conversion::toDisplay(display, Layout::Bgrx);
    ASSERT_TRUE(c);
    c.convert(bgrx, 1);
    EXPECT_NEAR(bgrx[2], rgb[0], 2);
    EXPECT_NEAR(bgrx[1], rgb[1], 2);
    EXPECT_NEAR(bgrx[0], rgb[2], 2);
    EXPECT_EQ(bgrx[3], 255);
    // A conversion with nothing to do or no usable profile tests as false, which tells a caller to
    // leave the pixels as they are.
    EXPECT_FALSE(Conversion::toDisplay(srgb, Layout::Bgrx));
    EXPECT_FALSE(Conversion::toDisplay(Bytes(300, 7), Layout::Bgrx));
    EXPECT_FALSE(Conversion::toDisplay({}, Layout::Bgrx));
}

// A CMYK JPEG (inverted, as Adobe's writers store it) with a CMYK profile: through the profile, as
// ImageMagick converts it, rather than by the naive ink formula.
TEST(ColourProfiles, CmykJpegThroughItsProfile) {
    const Bytes cmyk = profile("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    if (cmyk.empty())
        GTEST_SKIP() << "no CMYK profile";
    TempDir dir;
    const std::uint8_t ink[4] = {20, 180, 200, 30}; // stored inverted: little cyan, much magenta
    const Bytes file = withIccProfile(cmykJpegFile(8, 8, ink), cmyk);
    writeBytes(dir.file("c.jpg"), file);
    // The JPEG carries its own CMYK profile, so a single -profile is enough here: it converts from
    // the embedded one to sRGB.
    ASSERT_EQ(std::system(("convert '" + dir.file("c.jpg") + "' -profile '" + Colord +
                           "sRGB.icc' -depth 8 '" + dir.file("want.ppm") + "'")
                              .c_str()),
              0);
    const Bytes want = readBytes(dir.file("want.ppm"));
    ASSERT_GE(want.size(), 3u);
    const std::uint8_t* rgb = want.data() + want.size() - 3;
    const std::vector<Rgb> got = decodeJpeg(file);
    ASSERT_FALSE(got.empty());
    EXPECT_NEAR(got.back().r, rgb[0], 7);
    EXPECT_NEAR(got.back().g, rgb[1], 7);
    EXPECT_NEAR(got.back().b, rgb[2], 7);
    // Without the profile the same ink must give another colour, otherwise the comparison above
    // would not show that the profile was used.
    EXPECT_NE(got.back(), decodeJpeg(cmykJpegFile(8, 8, ink)).back());
}

// Conversions between matrix-shaper profiles (into sRGB, and sRGB into a display's) give the
// colours of lcms2's floating-point transform within a level, in every layout, and leave the
// fourth byte as it is.
TEST(ColourProfiles, MatrixShaperConversionsWithinALevel) {
    const Bytes adobe = profile(Colord + "AdobeRGB1998.icc");
    const Bytes prophoto = profile(Colord + "ProPhotoRGB.icc");
    if (adobe.empty() || prophoto.empty())
        GTEST_SKIP() << "no colord profiles";
    using imglib::colour::Conversion;
    using imglib::colour::Layout;
    const struct {
        Layout layout;
        // Bytes per pixel and the offset of each channel within it.
        std::size_t bytes, red, green, blue;
    } layouts[] = {
        {Layout::Bgr, 3, 2, 1, 0}, {Layout::Rgba, 4, 0, 1, 2}, {Layout::Bgrx, 4, 2, 1, 0}};
    constexpr int Count = 4000;
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(26);
    for (const Bytes* icc : {&adobe, &prophoto})
        for (const bool display : {false, true})
            for (const auto& l : layouts) {
                SCOPED_TRACE(std::string(icc == &adobe ? "Adobe RGB" : "ProPhoto") +
                             (display ? " display, " : ", ") + std::to_string(int(l.layout)));
                Bytes pixels(Count * l.bytes);
                for (std::uint8_t& b : pixels)
                    b = std::uint8_t(random());
                const std::size_t at[3] = {l.red, l.green, l.blue};
                std::vector<double> rgb(3 * Count), want(3 * Count);
                // Index i counts channels in red, green, blue order: i / 3 is the pixel and i % 3
                // the channel. In Bgrx, i = 3 is the red of pixel 1, at byte 1 * 4 + 2 = 6.
                for (std::size_t i = 0; i < rgb.size(); ++i)
                    rgb[i] = pixels[i / 3 * l.bytes + at[i % 3]] / 255.0;
                cmsHPROFILE file = cmsOpenProfileFromMem(icc->data(), cmsUInt32Number(icc->size()));
                cmsHPROFILE srgb = cmsCreate_sRGBProfile();
                // The display case swaps the ends: sRGB is the source and the profile the
                // destination.
                const cmsHTRANSFORM exact =
                    cmsCreateTransform(display ? srgb : file, TYPE_RGB_DBL, display ? file : srgb,
                                       TYPE_RGB_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
                ASSERT_NE(exact, nullptr);
                cmsDoTransform(exact, rgb.data(), want.data(), Count);
                cmsDeleteTransform(exact);
                cmsCloseProfile(file);
                cmsCloseProfile(srgb);
                const Conversion c = display ? Conversion::toDisplay(*icc, l.layout)
                                             : Conversion::fromIcc(*icc, l.layout);
                ASSERT_TRUE(c);
                Bytes got = pixels;
                c.convert(got.data(), Count);
                long worst = 0;
                for (std::size_t i = 0; i < want.size(); ++i) {
                    // The floating-point result can leave 0 to 1 for colours the destination can't
                    // hold, whereas bytes stop at 0 and 255, so it is clamped before rounding.
                    const long level = std::lround(std::clamp(want[i], 0.0, 1.0) * 255);
                    worst = std::max(worst, std::abs(level - got[i / 3 * l.bytes + at[i % 3]]));
                }
                EXPECT_LE(worst, 1);
                // The fourth bytes are random as well, so any write to them shows. For three-byte
                // layouts the condition is false at once and nothing is checked.
                for (std::size_t i = 3; l.bytes == 4 && i < got.size(); i += 4)
                    ASSERT_EQ(got[i], pixels[i]);
            }
}

// Matrix-shaper profiles whose curves give values out of range, infinite or not a number at all:
// converted without a crash or a read beyond a table.
TEST(ColourProfiles, CurvesOutOfRangeConvertSafely) {
    // Rows with one number are plain powers and the rest is filled with zeros; -1.0 means 1/x,
    // which is infinite at 0. Rows of five give gamma, a, b, c, d of (a x + b)^gamma, where a = -1
    // puts a negative base under a fractional power.
    const cmsFloat64Number curves[][5] = {
        {-1.0}, {1e30}, {2.2, -1, 0, 0, 0}, {2.2, 1e300, -1e300, 0, 0}, {1e-30}};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    for (const auto& parameters : curves) {
        SCOPED_TRACE(parameters[0]);
        cmsToneCurve* curve =
            cmsBuildParametricToneCurve(nullptr, parameters[1] != 0 ? 4 : 1, parameters);
        ASSERT_NE(curve, nullptr);
        cmsToneCurve* three[3] = {curve, curve, curve};
        cmsHPROFILE p = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, three);
        // The profile keeps its own copies of the curve, so the one shared by the three channels
        // is freed once, and only after the profile is made.
        cmsFreeToneCurve(curve);
        ASSERT_NE(p, nullptr);
        cmsUInt32Number size = 0;
        // With no buffer the call only reports the size needed; the second call fills the bytes.
        ASSERT_TRUE(cmsSaveProfileToMem(p, nullptr, &size));
        Bytes icc(size);
        ASSERT_TRUE(cmsSaveProfileToMem(p, icc.data(), &size));
        cmsCloseProfile(p);
        Bytes pixels(3 * 256);
        // Pixel n gets level n in all three channels, so the 256 pixels walk through every input
        // level of each curve.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = std::uint8_t(i / 3);
        imglib::colour::Conversion::fromIcc(icc, imglib::colour::Layout::Bgr)
            .convert(pixels.data(), 256);
        // 192 pixels of four bytes fill the same 768 bytes as 256 of three, so both counts depend
        // on the buffer's size. The input is whatever the first conversion left, and no colour is
        // checked.
        imglib::colour::Conversion::toDisplay(icc, imglib::colour::Layout::Bgrx)
            .convert(pixels.data(), 192);
    }
}

} // namespace
