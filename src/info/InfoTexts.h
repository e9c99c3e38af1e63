#pragma once
// The texts of the information window's rows, built from an entry and the file's times.
#include "folders/FolderState.h"
#include "platform/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace info {

// "1,234,567": a comma every three digits.
std::string groupedDigits(std::int64_t value);
// Kilobytes: value div 1000 above 10000 bytes, otherwise the first three characters of the
// decimal text of value / 1000 ("1.2", "9.9", "10", "0.5").
std::string kilobytes(std::int64_t value);
// "1,234,567バイト（1234KB ）".
std::string sizeText(std::int64_t fileSize);
// "2005年03月03日", or "不  明" for a missing time or one before 1990.
std::string dateText(const std::optional<platform::LocalTime>& t);
// Date text + "09時05分07秒"; the date text alone when it is "不  明".
std::string dateTimeText(const std::optional<platform::LocalTime>& t);
// "96 dpi ( dot／inch )", or "      -" when there is no resolution.
std::string resolutionText(std::int32_t pelsPerMeter);
// "256色": 2 to the power bitCount written in full; "      -" for an unknown bit count.
std::string colourCountText(int bitCount);

inline constexpr int kTextX = 114;

struct InfoRow {
    int y;
    std::string text;
};

// Every drawn row of the window, top to bottom. times is empty when the file's times could not
// be read.
std::vector<InfoRow> infoRows(const ImageEntry& e, const std::optional<platform::FileTimes>& times);

} // namespace info
