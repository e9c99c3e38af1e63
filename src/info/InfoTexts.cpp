/*
 * Turns the raw numbers and times of an image entry into the display texts of the information
 * window. infoRows is the entry point for drawing: it calls the formatters and pairs each text
 * with its vertical position. Values that are missing or out of range become fixed placeholder
 * texts, so the number of rows stays the same.
 */
#include "info/InfoTexts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace info {

namespace {

constexpr const char* kUnknown = "不  明";
constexpr const char* kNoValue = "      -";

std::string twoDigits(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

} // namespace

std::string groupedDigits(std::int64_t value) {
    const bool negative = value < 0;
    // The sign is cut from the text instead of negating the value, because the smallest 64-bit
    // number has no positive counterpart.
    std::string digits = std::to_string(value);
    if (negative)
        digits.erase(0, 1);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one before
        // index 1 (six left) and one before index 4 (three left).
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string kilobytes(std::int64_t value) {
    if (value > 10000)
        return std::to_string(value / 1000);
    // value / 1000 written exactly, without trailing zeros or an exponent, cut to three characters.
    std::string text = std::to_string(value / 1000);
    // Adding 1000 keeps the leading zeros of the remainder: 1050 leaves 50, which becomes "1050",
    // then "050" and "05" after trimming, so the text is "1.05" and is cut to "1.0".
    std::string fraction = std::to_string(1000 + std::llabs(value % 1000)).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return text.substr(0, 3);
}

std::string sizeText(std::int64_t fileSize) {
    return groupedDigits(fileSize) + "バイト（" + kilobytes(fileSize) + "KB ）";
}

std::string dateText(const std::optional<platform::LocalTime>& t) {
    if (!t || t->year < 1990)
        return kUnknown;
    return std::to_string(t->year) + "年" + twoDigits(t->month) + "月" + twoDigits(t->day) + "日";
}

std::string dateTimeText(const std::optional<platform::LocalTime>& t) {
    const std::string date = dateText(t);
    if (date == kUnknown)
        return date;
    return date + twoDigits(t->hour) + "時" + twoDigits(t->minute) + "分" + twoDigits(t->second) +
           "秒";
}

std::string resolutionText(std::int32_t pelsPerMeter) {
    // 3780 pixels per metre give 96.012 and so 96 dpi; 19 or fewer round to 0 and count as no
    // resolution.
    const long dpi = std::lround(double(pelsPerMeter) * 0.0254);
    // A negative resolution (a damaged header) means as little as none.
    if (dpi <= 0)
        return kNoValue;
    return std::to_string(dpi) + " dpi ( dot／inch )";
}

std::string colourCountText(int bitCount) {
    if (bitCount < 1 || bitCount > 32)
        return kNoValue;
    // The shift is done in 64 bits because 32 bits per pixel give 4294967296, one more than a
    // 32-bit number holds.
    return std::to_string(std::uint64_t(1) << bitCount) + "色";
}

std::vector<InfoRow> infoRows(const ImageEntry& e,
                              const std::optional<platform::FileTimes>& times) {
    std::string type = platform::extension(e.fileName);
    if (!type.empty())
        type.erase(0, 1);
    // Times left unset here come out as the unknown text in all three date rows.
    std::optional<platform::LocalTime> created, modified, accessed;
    if (times) {
        created = times->created;
        modified = times->modified;
        accessed = times->accessed;
    }
    return {
        {36, sizeText(e.fileSize)},
        {56, type},
        {96, dateTimeText(created)},
        {116, dateTimeText(modified)},
        {136, dateText(accessed)},
        {176, std::to_string(e.width) + " x " + std::to_string(e.height) + " ピクセル"},
        {196, resolutionText(e.xPelsPerMeter)},
        {216, resolutionText(e.yPelsPerMeter)},
        {236, colourCountText(e.bitCount)},
        {256, std::to_string(e.bitCount) + " bpp ( bit／pixel )"},
    };
}

} // namespace info
