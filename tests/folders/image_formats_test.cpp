/*
 * Checks how a file name becomes an image format number and how table positions map to formats. A
 * name is first reduced to its extension by the platform's splitter, then CLASSIFY looks that up
 * regardless of case; 0 means no image. The work file names that scans must pass over are checked
 * as well.
 */
#include "folders/ImageFormats.h"
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

// A file name and the format number expected for it, 0 for a name that is no image.
struct Case {
    const char* name;
    int format;
};

// File names through the format's splitter (last dot), as the scans see them.
const Case cases[] = {
    {"a.bmp", 1},
    {"a.DIB", 1},
    {"a.rle", 1},
    {"photo.JPG", 2},
    {"a.jpeg", 2},
    {"a.jpe", 2},
    {"a.j61", 2},
    {"a.png", 3},
    {"a.Gif", 4},
    {"a.mag", 5},
    {"a.pi", 6},
    {"a.p2", 7},
    {"a.tga", 8},
    {"a.pic", 9},
    {"a.pct", 9},
    {"a.pict", 9},
    {"a.q4", 10},
    {"a.ras", 11},
    {"a.sun", 11},
    {"a.pcx", 12},
    {"a.psd", 13},
    {"a.pcd", 14},
    {"a.cam", 15},
    {"a.tif", 16},
    {"a.tiff", 16},
    {"a.nsk", 16},
    {"a.fxt", 17},
    {"a.wmf", 18},
    {"a.pbm", 19},
    {"a.pgm", 19},
    {"a.ppm", 19},
    {"a.PNM", 19},
    {"a.emf", 20},
    {"a.gpx", 21},
    {"x.xpm@", 22},
    {"a.pms", 23},
    {"image.xpm", 0},
    {"photo.2005.jpg", 2},
    {"noext", 0},
    {"a.", 0},
    {"a.END", 0},
    {"a.jpg.txt", 0},
    {"dir.d/a", 0},
    {"dir.d/b.png", 3},
    {"x.png.xpm", 0},
    {"hopper.png.png", 3},
    {"16bit.MM.cropped.tif", 16},
    {"IMG.edited.JPG", 2},
    {"a.xpm@.tga", 8},
};

// Only the part after the last dot counts: "photo.2005.jpg" is 2, while "a.jpg.txt" is 0. A dot in
// a folder name does not count either, so "dir.d/a" has no extension.
TEST(Classify, FormatOfEveryExtensionAndTheNamesThatAreNoImages) {
    for (const Case& c : cases)
        EXPECT_EQ(CLASSIFY(platform::formatExtension(c.name)), c.format) << c.name;
}

TEST(Classify, TakesTheExtensionWithOrWithoutItsDot) {
    EXPECT_EQ(CLASSIFY(".tga"), 8);
    EXPECT_EQ(CLASSIFY("tga"), 8);
    EXPECT_EQ(CLASSIFY(""), 0);
}

// Positions at the edges of formats with several extensions, and outside the table.
TEST(Classify, PositionsMapToTheFormatOfTheirRow) {
    // A format takes as many positions as it has extensions: 1 to 3 are format 1 (bmp, dib, rle)
    // and 4 to 7 format 2. Position 50 maps to 27 although the entry there is the end mark "END",
    // which CLASSIFY itself answers with 0.
    const std::pair<int, int> cases[] = {{0, 0},   {1, 1},   {3, 1},   {4, 2},  {7, 2},
                                         {9, 4},   {10, 5},  {14, 9},  {16, 9}, {36, 23},
                                         {37, 24}, {42, 27}, {50, 27}, {51, 0}, {-1, 0}};
    for (const auto& [position, format] : cases)
        EXPECT_EQ(formatAtPosition(position), format) << position;
    EXPECT_EQ(ExtensionTable[50], "END");
    // Records exist for 1 to LastImageFormat; outside that range callers get a null pointer and
    // must check for it.
    EXPECT_EQ(formatRecord(0), nullptr);
    EXPECT_EQ(formatRecord(LastImageFormat + 1), nullptr);
    EXPECT_EQ(formatRecord(9)->loader, "Ifpict.spi"); // listed by IFPIC.SPI, loaded by another
}

TEST(WorkFiles, BaseNamesAreMatchedCaseSensitively) {
    for (const char* name : {"WK@IN_F1", "WK@OT_F1", "icbmp1", "icjpg1", "icoth1", "plugin1"})
        EXPECT_TRUE(isWorkFileBaseName(name)) << name;
    // The whole name must match, so a trailing space or a missing digit is enough to make it an
    // ordinary file.
    for (const char* name : {"wk@ot_f1", "ICBMP1", "plugin", "WK@OT_F1 "})
        EXPECT_FALSE(isWorkFileBaseName(name)) << name;
}

} // namespace
