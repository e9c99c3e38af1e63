// Turning a picture file in place.
#include "fileops/Turn.h"

#include "platform/Files.h"

#include <cstdint>
#include <vector>

namespace {

bool isJpeg(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::string refusalText(const imglib::TurnedJpeg& t) {
    switch (t.refusal) {
    case imglib::TurnRefusal::BadData:
        return "JPEG 画像として読めないため回転できません";
    case imglib::TurnRefusal::TooLarge:
        return "画像が大きすぎるため回転できません";
    case imglib::TurnRefusal::PartialBlocks:
        return "画像の幅か高さが " + std::to_string(t.blockWidth) + "×" +
               std::to_string(t.blockHeight) +
               " 画素の倍数でないため、端を失わずに回転することはできません";
    case imglib::TurnRefusal::None:
        break;
    }
    return {};
}

} // namespace

std::optional<std::string> turnFile(const std::string& path, imglib::Turn turn) {
    if (platform::isReadOnly(path))
        return "読み取り専用のファイルは回転できません";
    const std::vector<std::uint8_t> bytes = platform::readFile(path);
    if (!isJpeg(bytes))
        return "回転できるのは JPEG 画像だけです";
    const imglib::TurnedJpeg turned = imglib::turnJpeg(bytes, turn);
    if (turned.refusal != imglib::TurnRefusal::None)
        return refusalText(turned);
    platform::writeFileAtomic(path, turned.bytes);
    return std::nullopt;
}
