/*
 * Checks the functions that turn an entry's facts into the value texts of the information window,
 * with no toolkit involved. The formatters for size, date, resolution and colour count come first,
 * then infoRows(), which joins such texts with their heights in the window. Missing dates,
 * resolutions and colour counts must give filler texts.
 */
#include "info/InfoTexts.h"

#include <gtest/gtest.h>

namespace {

using info::InfoRow;

TEST(InfoWindowTexts, SizeTextGroupsDigitsAndFollowsTheKilobyteRule) {
    // A kilobyte is 1000 bytes here, and digits are cut, not rounded. Below 10,000 one decimal is
    // kept unless it is zero: 9,999 gives 9.9 and 1,000 gives 1. From 10,000 on only whole
    // kilobytes show.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {1'234'567, "1,234,567バイト（1234KB ）"},
        {9'999, "9,999バイト（9.9KB ）"},
        {10'000, "10,000バイト（10KB ）"},
        {10'001, "10,001バイト（10KB ）"},
        {1'234, "1,234バイト（1.2KB ）"},
        {1'000, "1,000バイト（1KB ）"},
        {500, "500バイト（0.5KB ）"},
        {0, "0バイト（0KB ）"},
        {4'294'967'296, "4,294,967,296バイト（4294967KB ）"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(info::sizeText(c.bytes), c.text) << c.bytes;
}

TEST(InfoWindowTexts, DatesTimesAndTheUnknownDate) {
    const platform::LocalTime march{2005, 3, 3, 9, 5, 7};
    EXPECT_EQ(info::dateTimeText(march), "2005年03月03日09時05分07秒");
    EXPECT_EQ(info::dateText(march), "2005年03月03日");
    // One second before 1990 counts as unknown; the first second of 1990 is a date.
    const platform::LocalTime old{1989, 12, 31, 23, 59, 59};
    EXPECT_EQ(info::dateTimeText(old), "不  明");
    EXPECT_EQ(info::dateTimeText(platform::LocalTime{1990, 1, 1, 0, 0, 0}),
              "1990年01月01日00時00分00秒");
    EXPECT_EQ(info::dateTimeText(std::nullopt), "不  明");
}

TEST(InfoWindowTexts, ResolutionAndColours) {
    EXPECT_EQ(info::resolutionText(3780), "96 dpi ( dot／inch )");
    EXPECT_EQ(info::resolutionText(2835), "72 dpi ( dot／inch )");
    EXPECT_EQ(info::resolutionText(0), "      -");
    EXPECT_EQ(info::resolutionText(19), "      -") << "below half a dot per inch";
    EXPECT_EQ(info::resolutionText(-3780), "      -");
    EXPECT_EQ(info::colourCountText(1), "2色");
    EXPECT_EQ(info::colourCountText(8), "256色");
    EXPECT_EQ(info::colourCountText(24), "16777216色");
    // 2 to the power 32 no longer fits in 32 bits, so the count needs a wider type.
    EXPECT_EQ(info::colourCountText(32), "4294967296色");
    EXPECT_EQ(info::colourCountText(0), "      -");
}

TEST(InfoWindowTexts, RowsOfAnEntry) {
    ImageEntry e;
    e.fileName = "photo.2005.jpg";
    e.fileSize = 9'999;
    e.width = 640;
    e.height = 480;
    e.bitCount = 8;
    e.xPelsPerMeter = 3780;
    // The creation time and the entry's vertical resolution stay unset, which gives the fillers in
    // rows 96 and 216.
    platform::FileTimes times;
    times.modified = {2005, 3, 3, 9, 5, 7};
    times.accessed = {2006, 1, 2, 3, 4, 5};
    const std::vector<InfoRow> rows = info::infoRows(e, times);
    const std::vector<std::pair<int, std::string>> expected = {
        {36, "9,999バイト（9.9KB ）"},       {56, "2005.jpg"},        {96, "不  明"},
        {116, "2005年03月03日09時05分07秒"}, {136, "2006年01月02日"}, {176, "640 x 480 ピクセル"},
        {196, "96 dpi ( dot／inch )"},       {216, "      -"},        {236, "256色"},
        {256, "8 bpp ( bit／pixel )"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].y, expected[i].first);
        EXPECT_EQ(rows[i].text, expected[i].second) << "row " << rows[i].y;
    }
    // A file whose times could not be read, and a name without an extension.
    e.fileName = "README";
    const std::vector<InfoRow> unread = info::infoRows(e, std::nullopt);
    // Index 1 is the type row; 2 to 4 are the three date rows.
    EXPECT_EQ(unread[1].text, "");
    for (int i : {2, 3, 4})
        EXPECT_EQ(unread[std::size_t(i)].text, "不  明");
}

} // namespace
