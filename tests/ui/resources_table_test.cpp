// The bitmap resources: names, sizes and depths of the bitmap table, exact colours where other
// code depends on them, and the labels the toolkit draws into them.
#include "ui/resources/Resources.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using ui::resources::findResource;
using ui::resources::LabelAlign;
using ui::resources::ResourceBitmap;

// Compares the bitmap resources with values written out here: sizes and depths, exact colours at
// chosen pixels, and the text and place of the labels. A 4-bit resource holds its picture twice,
// as colour codes and as a surface; one test ties the two together, so the others can look at
// whichever is handier. Several tests dereference findResource without a null check, so a resource
// renamed or removed must be changed in those tests as well as in kTable.
struct Expected {
    const char* name;
    int width, height, bitCount;
};

// A new resource needs a row here, because the number of rows is compared with the number of
// resources.
constexpr Expected kTable[] = {
    {"PAGE100", 20, 20, 4},  {"PAGE101", 20, 20, 4},    {"PAGE102", 20, 20, 4},
    {"PAGE103", 20, 20, 4},  {"PAGE110", 20, 20, 4},    {"PAGE111", 20, 20, 4},
    {"PAGE112", 20, 20, 4},  {"PAGE113", 20, 20, 4},    {"HOZON1", 20, 20, 4},
    {"PRNT1", 20, 20, 4},    {"COPY2", 20, 20, 4},      {"KAKU2", 20, 20, 4},
    {"SHUKU2", 20, 20, 4},   {"EDGEE", 2, 24, 4},       {"EDGEAY2", 2000, 2, 4},
    {"EDGEAY1", 438, 2, 4},  {"HIRAKU1", 20, 20, 4},    {"HIRAKUEX", 32, 32, 4},
    {"EDGEF", 2000, 2, 4},   {"KAKOU1", 20, 20, 4},     {"COPY2EX", 32, 32, 4},
    {"COPY21", 20, 20, 4},   {"DEL", 20, 20, 4},        {"DELTAN", 20, 20, 4},
    {"COPY1", 20, 20, 4},    {"GALL", 20, 20, 4},       {"INFOG", 341, 425, 4},
    {"F3TIT", 1500, 16, 4},  {"F3SEP", 4, 16, 4},       {"ICHIRANG", 20, 20, 4},
    {"ICHIRANI", 20, 20, 4}, {"CLICK", 20, 20, 4},      {"CLICKPSH", 20, 20, 4},
    {"GALLTAN", 20, 20, 4},  {"MDOSU", 20, 20, 4},      {"MDOSUTAN", 20, 20, 4},
    {"GMAE", 20, 20, 4},     {"GUSIRO", 20, 20, 4},     {"GMAETAN", 20, 20, 4},
    {"GUSITAN", 20, 20, 4},  {"HIRATAN", 20, 20, 4},    {"HOZOTAN", 20, 20, 4},
    {"PRNTTAN", 20, 20, 4},  {"KAKUTAN", 20, 20, 4},    {"SHUKTAN", 20, 20, 4},
    {"VADODO1", 77, 14, 24}, {"VADODO2", 138, 277, 24}, {"DEGS0", 2, 2, 4},
    {"DEGS1", 2, 2, 4},      {"DEGS2", 2, 2, 4},        {"DEGS3", 2, 2, 4},
    {"CAT4", 32, 32, 4},     {"kuruma", 32, 32, 4},
};

// The surface stores platform pixels, while the expected colours in these tests are ColorRef
// values, so they are converted before comparing. The caller must keep x and y inside the picture.
platform::ColorRef colourAt(const ResourceBitmap& r, int x, int y) {
    return platform::colorRefFromPixel(r.surface.at(x, y));
}

TEST(ResourceTable, EveryEntryHasItsSizeAndDepth) {
    for (const Expected& e : kTable) {
        SCOPED_TRACE(e.name);
        const ResourceBitmap* r = findResource(e.name);
        // Ends the test at the first missing name, as the lines below dereference r.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->width, e.width);
        EXPECT_EQ(r->height, e.height);
        EXPECT_EQ(r->bitCount, e.bitCount);
        ASSERT_EQ(r->surface.width, e.width);
        ASSERT_EQ(r->surface.height, e.height);
        // Codes are stored one to a pixel, not packed in pairs: a 20 x 20 picture has 400. The
        // 24-bit pictures have none.
        EXPECT_EQ(r->codes.size(), e.bitCount == 4 ? std::size_t(e.width * e.height) : 0u);
    }
    // The loop shows that the expected names exist; only the equal count reveals a resource that
    // has no row in kTable.
    EXPECT_EQ(ui::resources::allResources().size(), std::size(kTable));
}

TEST(ResourceTable, NamesAreFoundWithoutRegardToCase) {
    for (const char* spelling : {"gall", "hiraku1", "HozoTan", "edgeAy2", "KURUMA", "vadodo2"})
        EXPECT_NE(findResource(spelling), nullptr) << spelling;
    // The beginning of a name is not enough to find GALL, and PAGE104 lies in the gap between
    // PAGE103 and PAGE110.
    EXPECT_EQ(findResource("gal"), nullptr);
    EXPECT_EQ(findResource(""), nullptr);
    EXPECT_EQ(findResource("PAGE104"), nullptr);
}

TEST(ResourceTable, FourBitPicturesShowTheirColourCodes) {
    for (const ResourceBitmap& r : ui::resources::allResources()) {
        if (r.bitCount != 4)
            continue;
        SCOPED_TRACE(std::string(r.name));
        for (std::size_t i = 0; i < r.codes.size(); ++i) {
            // Checked before the colour is looked up, since an out-of-range code could otherwise
            // pass as black: colourOfCode gives 0 for a code such as 99.
            ASSERT_LT(r.codes[i], 16);
            // Code i and pixel i describe the same point, so a change to one form of the picture
            // must be made in the other. ASSERT stops at the first wrong pixel instead of
            // reporting hundreds.
            ASSERT_EQ(platform::colorRefFromPixel(r.surface.pixels[i]),
                      ui::colourOfCode(r.codes[i]));
        }
    }
}

TEST(ResourceTable, MarkFrameSidesHaveTheirExactColours) {
    // [name] = {top-left, top-right, bottom-left, bottom-right}
    const struct {
        const char* name;
        platform::ColorRef c[4];
    } cases[] = {
        {"DEGS0", {0x000000, 0x000000, 0x808080, 0x808080}}, // top: outer row black
        {"DEGS1", {0x000000, 0x808080, 0x000000, 0x808080}}, // left: outer column black
        {"DEGS2", {0xC0C0C0, 0xC0C0C0, 0xFFFFFF, 0xFFFFFF}}, // bottom: outer row white
        {"DEGS3", {0xC0C0C0, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF}}, // right: outer column white
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ResourceBitmap& r = *findResource(c.name);
        EXPECT_EQ(colourAt(r, 0, 0), c.c[0]);
        EXPECT_EQ(colourAt(r, 1, 0), c.c[1]);
        EXPECT_EQ(colourAt(r, 0, 1), c.c[2]);
        EXPECT_EQ(colourAt(r, 1, 1), c.c[3]);
    }
}

TEST(ResourceTable, GreyedFormsAreGreyShapesOfTheirButtons) {
    const std::pair<const char*, const char*> pairs[] = {
        {"PAGE100", "PAGE110"}, {"PAGE101", "PAGE111"}, {"PAGE102", "PAGE112"},
        {"PAGE103", "PAGE113"}, {"HOZON1", "HOZOTAN"},  {"PRNT1", "PRNTTAN"},
        {"COPY2", "COPY21"},    {"KAKU2", "KAKUTAN"},   {"SHUKU2", "SHUKTAN"},
        {"HIRAKU1", "HIRATAN"}, {"DEL", "DELTAN"},      {"GALL", "GALLTAN"},
        {"MDOSU", "MDOSUTAN"},  {"GMAE", "GMAETAN"},    {"GUSIRO", "GUSITAN"},
    };
    // Code 1 is the dark grey 0x808080 of the shape and code 14 the toolbar face 0xC0C0C0.
    const std::set<std::uint8_t> greyLook = {1, 14, 15};
    for (const auto& [normalName, greyName] : pairs) {
        SCOPED_TRACE(greyName);
        const ResourceBitmap& normal = *findResource(normalName);
        const ResourceBitmap& grey = *findResource(greyName);
        std::size_t shape = 0;
        // One index serves both pictures because both forms of a button are 20 x 20.
        for (std::size_t i = 0; i < grey.codes.size(); ++i) {
            ASSERT_TRUE(greyLook.count(grey.codes[i])) << "pixel " << i;
            if (grey.codes[i] == 1) {
                ++shape;
                // The check runs one way: a grey pixel needs a drawn pixel under it in the button,
                // but the greyed form may leave out parts of the button. Pixels of code 15 are not
                // compared with the button at all.
                EXPECT_NE(normal.codes[i], 14) << "grey where the button has only background";
            }
        }
        EXPECT_GT(shape, 20u);             // still recognisable
        EXPECT_EQ(grey.codes.front(), 14); // on the toolbar face
    }
}

TEST(ResourceTable, ButtonsStandOnTheToolbarFace) {
    for (const char* name : {"HIRAKU1", "HOZON1", "PRNT1", "COPY2", "DEL", "KAKU2", "SHUKU2",
                             "KAKOU1", "GALL", "ICHIRANG", "ICHIRANI", "CLICK", "GMAE", "MDOSU"}) {
        const ResourceBitmap& r = *findResource(name);
        // (0, 19) is the bottom left corner of a 20 x 20 button.
        EXPECT_EQ(colourAt(r, 0, 19), 0xC0C0C0u) << name;
        // More than 60 of the 400 pixels must differ from the face, so an empty or nearly empty
        // button fails.
        EXPECT_GT(std::count_if(r.codes.begin(), r.codes.end(), [](auto c) { return c != 14; }), 60)
            << name;
    }
}

TEST(ResourceTable, ClickToOpenStatesDiffer) {
    EXPECT_NE(findResource("CLICK")->codes, findResource("CLICKPSH")->codes);
    EXPECT_NE(findResource("ICHIRANG")->codes, findResource("ICHIRANI")->codes);
}

TEST(ResourceTable, WindowIconsNameTheirTransparentColour) {
    for (const char* name : {"CAT4", "kuruma"}) {
        const ResourceBitmap& r = *findResource(name);
        // A picture without a transparent colour has -1 here, as HIRAKU1 shows below, so a
        // negative value means the icon names none.
        ASSERT_GE(r.transparentCode, 0) << name;
        EXPECT_EQ(r.codes.front(), r.transparentCode) << name; // the corner is outside the shape
    }
    EXPECT_EQ(findResource("HIRAKU1")->transparentCode, -1);
}

TEST(ResourceTable, InformationBackgroundCarriesTheRowLabelsInOrder) {
    const ResourceBitmap& r = *findResource("INFOG");
    const char* expected[] = {"ファイル名", "ファイルサイズ", "ファイルの種類", "作成日時",
                              "更新日時",   "アクセス日時",   "画像サイズ",     "水平解像度",
                              "垂直解像度", "カラー数",       "カラービット数", "コメント"};
    // Must hold before the loop, which uses the label index to read expected.
    ASSERT_EQ(r.labels.size(), std::size(expected));
    for (std::size_t i = 0; i < r.labels.size(); ++i) {
        EXPECT_EQ(r.labels[i].text, expected[i]);
        EXPECT_LT(r.labels[i].x, 110); // left of the value boxes
        if (i > 0) {
            // Strictly growing y makes the order in the list the order down the picture; two
            // labels on one row would fail.
            EXPECT_GT(r.labels[i].y, r.labels[i - 1].y);
        }
    }
    // Values are written at x 114 on white boxes; the picture is drawn one row higher than the
    // window, so window row 36 (the size row) is picture row 37.
    EXPECT_EQ(colourAt(r, 114, 37 + 5), 0xFFFFFFu);
    // Window row 256 is picture row 257, and 5 more rows lead into the box.
    EXPECT_EQ(colourAt(r, 114, 256 + 1 + 5), 0xFFFFFFu);
    // The preview frame holds the 99 x 65 picture drawn at window (14, 354).
    EXPECT_EQ(colourAt(r, 14, 355), 0xFFFFFFu);
    // The last pixel of the preview: x 14 + 99 - 1 = 112 and y 355 + 65 - 1 = 419.
    EXPECT_EQ(colourAt(r, 112, 355 + 64), 0xFFFFFFu);
    // Two pixels left of and above the preview's corner the white has ended.
    EXPECT_NE(colourAt(r, 12, 353), 0xFFFFFFu);
}

TEST(ResourceTable, ColumnTitleCarriesTheCaptionsInTheirColumns) {
    const ResourceBitmap& r = *findResource("F3TIT");
    const char* expected[] = {"ファイル名", "サイズ(KB)", "種類",     "幅x高さ",
                              "解像度",     "ビット数",   "更新日時", "コメント"};
    // Nine bounds for eight columns: the last one is the width of the bitmap, so bounds[i + 1] is
    // valid for the last label too.
    const int bounds[] = {0, 122, 230, 274, 352, 402, 454, 592, 1500};
    ASSERT_EQ(r.labels.size(), std::size(expected));
    for (std::size_t i = 0; i < r.labels.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(r.labels[i].text, expected[i]);
        // The second column starts at 122, so its caption must have x from 126 to 229.
        EXPECT_GT(r.labels[i].x, bounds[i] + 3); // right of the separator drawn at the bound
        EXPECT_LT(r.labels[i].x, bounds[i + 1]);
        EXPECT_GE(r.labels[i].y, 0);
        // The full height of the letters has to fit into the 16 rows of the strip.
        EXPECT_LE(r.labels[i].y + r.labels[i].pixelSize, r.height);
    }
    // The last column runs from 592 to 1500; a caption centred in it would stand around x 1046,
    // far from the start of the column.
    EXPECT_EQ(r.labels.back().align, LabelAlign::Left);
}

} // namespace
