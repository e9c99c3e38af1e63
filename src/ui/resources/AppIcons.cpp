#include "ui/resources/AppIcons.h"

#include "ui/ColourTable.h"
#include "ui/resources/CodeCanvas.h"
#include "ui/resources/PixelMaps.h"

#include <algorithm>

namespace ui::resources {

namespace {

constexpr std::uint8_t kKey = 7; // the window icons' transparent code

// The folder window's icon (CAT4) redrawn for 16 pixels: the folder tab, the window with its
// title bar, and the picture with sun, hill and ground.
constexpr std::string_view kSmallIcon[] = {
    "................", ".0000...........", ".0DD0...........", ".00000000000000.",
    ".0CCCCCCCCCCCC0.", ".00000000000000.", ".0FFFFFFFFFFFF0.", ".0DD000000000D0.",
    ".0DD0BBBBBDB0D0.", ".0DD0BB9BBBB0D0.", ".0DD0B999BBB0D0.", ".0DD089999880D0.",
    ".0DD088888880D0.", ".0DD000000000D0.", ".00000000000000.", "................",
};

const PixelMap& artFor(int size) {
    static const PixelMap small{"CAT4 16", 16, 16, kSmallIcon};
    // The 32-pixel art where it fits whole, the 16-pixel one below and where only it divides.
    if (size >= 32 && size % 32 == 0)
        return pixelMap("CAT4");
    return small;
}

} // namespace

platform::Surface appIcon(int size) {
    const CodeCanvas art = fromPixelMap(artFor(size), kKey);
    const int scale = std::max(1, size / art.width);
    const int offset = (size - art.width * scale) / 2;
    platform::Surface out(size, size, 0);
    for (int y = 0; y < art.height * scale; ++y) {
        for (int x = 0; x < art.width * scale; ++x) {
            const std::uint8_t code = art.at(x / scale, y / scale);
            if (code != kKey)
                out.set(offset + x, offset + y, platform::pixelFromColorRef(colourOfCode(code)));
        }
    }
    return out;
}

} // namespace ui::resources
