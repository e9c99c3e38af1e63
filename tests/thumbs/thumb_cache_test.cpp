// The shared thumbnail cache: names, fields, freshness, failures and an unusable cache folder.
#include "ahead_fixture.h"
#include "thumbs/DecodeAhead.h"
#include "thumbs/Md5.h"
#include "thumbs/ThumbCache.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace thumbstest {
namespace {

// Checks the thumbnail cache from its naming rules up to a whole page drawn over it. A source path
// becomes a file URI, the MD5 of that URI names a PNG in the cache folder, and text chunks in the
// PNG tie it to the source and its modification time. The tests write a picture with a fixed time,
// run produceThumbnail once to fill the cache and often again to see what is served, then read the
// PNG or ask the cache directly. The time has to be set after the last write of the picture, since
// writing changes it.
std::string textOf(const imglib::TextChunks& texts, const std::string& key) {
    for (const auto& [k, v] : texts)
        if (k == key)
            return v;
    return "(none)";
}

TEST(ThumbCacheNames, Md5AndUris) {
    EXPECT_EQ(thumbs::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(thumbs::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Eighty bytes are more than one 64-byte block, so a full block is worked through before the
    // padded rest.
    EXPECT_EQ(
        thumbs::md5Hex("1234567890123456789012345678901234567890123456789012345678901234567890"
                       "1234567890"),
        "57edf4a22be3c955ac49da2e2107b67a");
    // 55 and 56 bytes: the length still fits in the last block or needs one more.
    EXPECT_EQ(thumbs::md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    // Padding adds one byte and the length eight: 55 + 1 + 8 = 64 fills one block exactly, 56
    // gives 65 and spills into a second.
    EXPECT_EQ(thumbs::md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    // The escaping decides the MD5 and so the name of the cache entry. Space, #, ; and the two
    // UTF-8 bytes of é are escaped, while ( ) + @ ~ and the slashes stay; a change in either group
    // would make existing thumbnails unfindable.
    EXPECT_EQ(thumbs::fileUri("/home/u/My Photos/été#1;(2)+x@y~.jpg"),
              "file:///home/u/My%20Photos/%C3%A9t%C3%A9%231%3B(2)+x@y~.jpg");
    // The longer side is brought down to 256 and the other follows: 3000 * 256 / 4000 = 192, and
    // 300 * 256 / 1200 = 64. A picture that already fits is not enlarged, so 100 x 50 stays.
    EXPECT_EQ(thumbs::ThumbCache::largeSize(4000, 3000), std::make_pair(256, 192));
    EXPECT_EQ(thumbs::ThumbCache::largeSize(300, 1200), std::make_pair(64, 256));
    EXPECT_EQ(thumbs::ThumbCache::largeSize(100, 50), std::make_pair(100, 50));
}

class ThumbCacheTest : public AheadFixture {
protected:
    // Lies under the program folder, apart from the images, so that cache files do not turn up
    // among the pictures under test.
    std::string cacheFolder() const { return program.folder() + "cache/thumbnails"; }
    // Makes a new object over the same folder at each call, so two calls in a test share what is
    // on disk rather than one object.
    thumbs::ThumbCache cache() const { return thumbs::ThumbCache(cacheFolder()); }

    thumbs::DecodeResult produce(const std::string& name, const thumbs::ThumbCache& c) {
        return thumbs::produceThumbnail(app.imaging.Loader.ImageLibrary, c,
                                        {images.folder() + name, 2, 80, 70});
    }
    // Works out the expected path independently of ThumbCache: folder, kind, MD5 of the URI, .png.
    // The kind is "large" for thumbnails and "fail/lumicade" for recorded failures.
    std::string entryOf(const std::string& name, const char* kind = "large") const {
        return cacheFolder() + "/" + kind + "/" +
               thumbs::md5Hex(thumbs::fileUri(images.folder() + name)) + ".png";
    }
};

TEST_F(ThumbCacheTest, ADecodeWritesAStandardLargeThumbnail) {
    writeJpeg("p.jpg", 0x00C000, 1024, 768);
    setMtime("p.jpg", 1700000000);
    const thumbs::DecodeResult r = produce("p.jpg", cache());
    ASSERT_EQ(r.picture.status, 0u);
    EXPECT_TRUE(r.picture.reduced);
    imglib::BgrPicture thumb;
    imglib::TextChunks texts;
    ASSERT_EQ(imglib::decodePngWithText(entryOf("p.jpg"), 256, thumb, texts), 0u);
    EXPECT_EQ(thumb.width, 256);
    EXPECT_EQ(thumb.height, 192);
    // Pixels are stored blue, green, red, so index 1 is green. JPEG is lossy, hence the tolerance
    // of 6 levels.
    EXPECT_NEAR(thumb.pixels[1], 0xC0, 6); // green
    EXPECT_EQ(textOf(texts, "Thumb::URI"), thumbs::fileUri(images.folder() + "p.jpg"));
    EXPECT_EQ(textOf(texts, "Thumb::MTime"), "1700000000");
    EXPECT_EQ(textOf(texts, "Thumb::Size"),
              std::to_string(std::filesystem::file_size(images.folder() + "p.jpg")));
    EXPECT_EQ(textOf(texts, "Thumb::Image::Width"), "1024");
    // Masking with perms::all leaves the nine read, write and execute bits; of these only the
    // owner's read and write may be set.
    EXPECT_EQ(std::filesystem::status(entryOf("p.jpg")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The next time the thumbnail serves instead of a decode, with the file's own header.
    const thumbs::DecodeResult again = produce("p.jpg", cache());
    ASSERT_EQ(again.picture.status, 0u);
    platform::BitmapInfoHeader served;
    // The description is a plain byte buffer, so the header is copied out instead of being read
    // through a cast pointer.
    std::memcpy(&served, again.picture.description.data(), sizeof served);
    // The two widths tell the sources apart: 256 belongs to the cached picture, 1024 to the
    // original, which the page needs for its size texts.
    EXPECT_EQ(served.biWidth, 256);
    EXPECT_EQ(again.picture.fileHeader.biWidth, 1024);
    EXPECT_EQ(again.picture.fileHeader.biXPelsPerMeter, 2835);
}

TEST_F(ThumbCacheTest, AChangedFileIsNotServedFromItsOldThumbnail) {
    writeJpeg("p.jpg", 0x0000FF, 600, 400);
    setMtime("p.jpg", 1600000000);
    ASSERT_EQ(produce("p.jpg", cache()).picture.status, 0u);
    writeJpeg("p.jpg", 0xFF0000, 600, 400); // same size, another picture
    // One second later is the only difference in time, and the dimensions are equal, so the stamp
    // has to expose the change.
    setMtime("p.jpg", 1600000001);
    const thumbs::DecodeResult r = produce("p.jpg", cache());
    ASSERT_EQ(r.picture.status, 0u);
    EXPECT_EQ(r.picture.fileHeader.biWidth, 600);
    const auto found =
        cache().find(images.folder() + "p.jpg", *thumbs::stampOf(images.folder() + "p.jpg"));
    ASSERT_TRUE(found.has_value()); // rewritten for the new time, with the new colour
    // Colours are given as 0xBBGGRR: the first picture was red, the second is blue. Blue near 0xFF
    // and red near 0 prove that the entry was made from the second.
    EXPECT_NEAR(found->pixels[0], 0xFF, 6);
    EXPECT_NEAR(found->pixels[2], 0x00, 6);
}

TEST_F(ThumbCacheTest, FailuresAreRecordedAndCacheFilesAreNeverThumbnailed) {
    // The bytes begin like a JPEG but hold no image, so the failure comes from decoding and not
    // from the name.
    writeBytes("bad.jpg", std::string("\xFF\xD8\xFF\xE0 no picture", 15));
    EXPECT_EQ(produce("bad.jpg", cache()).picture.status, imglib::ErrBadData);
    imglib::BgrPicture dot;
    imglib::TextChunks texts;
    ASSERT_EQ(imglib::decodePngWithText(entryOf("bad.jpg", "fail/lumicade"), 256, dot, texts), 0u);
    EXPECT_EQ(textOf(texts, "Thumb::URI"), thumbs::fileUri(images.folder() + "bad.jpg"));
    // The same status must come back once the failure entry is in place.
    EXPECT_EQ(produce("bad.jpg", cache()).picture.status, imglib::ErrBadData);

    const thumbs::ThumbCache inside(images.folder() + "thumbnails");
    // holds is true for a picture the cache will take care of, not for one stored in it. Files
    // below the cache's own folder are turned down, or thumbnails would be made of thumbnails;
    // relative paths are turned down as well.
    EXPECT_FALSE(inside.holds(images.folder() + "thumbnails/large/x.png"));
    EXPECT_TRUE(inside.holds(images.folder() + "x.png"));
    EXPECT_FALSE(inside.holds("relative/x.png"));
}

// A photo turned by its EXIF orientation: a thumbnail of the stored, sideways picture (as
// programs that ignore the orientation make them) is made again, upright.
TEST_F(ThumbCacheTest, ASidewaysThumbnailOfATurnedPhotoIsMadeAgain) {
    writeJpeg("turned.jpg", 0x0000FF, 600, 400);
    // An EXIF block holding orientation 6 (the first row is the right-hand column), after SOI.
    const std::string exif("\xFF\xE1\x00\x22"
                           "Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
                           "\0\0\0\0",
                           36);
    const std::string path = images.folder() + "turned.jpg";
    std::string jpeg;
    {
        // The inner block closes the stream before the same file is written again.
        std::ifstream in(path, std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Offset 2 is just behind the two SOI bytes. The segment is 36 bytes long: 2 for the marker
    // and 0x22 = 34 counted by its length field.
    jpeg.insert(2, exif);
    writeBytes("turned.jpg", jpeg);
    setMtime("turned.jpg", 1650000000);
    // The size a 600 x 400 picture gets when its orientation is ignored: 400 * 256 / 600 is about
    // 171. URI and time will match the file, so only the shape can give this thumbnail away.
    const imglib::BgrPicture sideways{256, 171, std::vector<std::uint8_t>(256 * 171 * 3, 0x40)};
    std::vector<std::uint8_t> png;
    ASSERT_EQ(
        imglib::encodePngWithText(
            sideways, {{"Thumb::URI", thumbs::fileUri(path)}, {"Thumb::MTime", "1650000000"}}, png),
        0u);
    // Nothing has been produced yet in this test, so the folder may not exist.
    std::filesystem::create_directories(cacheFolder() + "/large");
    // The temporary stream closes at the end of the statement, so the whole PNG is on disk before
    // produce looks for it.
    std::ofstream(entryOf("turned.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    const thumbs::DecodeResult r = produce("turned.jpg", cache());
    ASSERT_EQ(r.picture.status, 0u);
    // Orientation 6 swaps the sides: the 600 x 400 file is reported as 400 x 600, and its
    // thumbnail below as 171 x 256.
    EXPECT_EQ(r.picture.fileHeader.biWidth, 400);
    EXPECT_EQ(r.picture.fileHeader.biHeight, 600);
    const auto found = cache().find(path, *thumbs::stampOf(path));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->width, 171);
    EXPECT_EQ(found->height, 256);
    EXPECT_NEAR(found->pixels[2], 0xFF, 6) << "red, not the sideways grey";
    const thumbs::DecodeResult again = produce("turned.jpg", cache());
    platform::BitmapInfoHeader served;
    std::memcpy(&served, again.picture.description.data(), sizeof served);
    EXPECT_EQ(served.biWidth, 171) << "the upright thumbnail serves";
}

// A cache folder that cannot be made: the page is drawn as without a cache, and nothing says so.
TEST_F(ThumbCacheTest, AnUnusableCacheFolderIsIgnoredSilently) {
    writeJpeg("p.jpg", 0x808000, 640, 480);
    // A regular file in the place of a parent folder makes creating the cache folder fail. Its
    // name has no image extension, so the list still counts one picture.
    writeBytes("not-a-folder", "x");
    app.thumbs.ThumbCacheFolder = images.folder() + "not-a-folder/thumbnails";
    showImages();
    ASSERT_TRUE(thumbs::thumbWindowExists(app));
    EXPECT_EQ(app.folders.ImageCount, 1);
    EXPECT_EQ(app.folders.ImageList[0].width, 640);
    EXPECT_TRUE(messageBoxes().empty());
}

} // namespace
} // namespace thumbstest
