// The desktop icons: every size is pixel art at a whole scale, so each pixel is either clear or
// one of the colour table's colours (a blurred copy would hold mixed colours), and the shape is
// as large as its art allows at that size.
#include "ui/ColourTable.h"
#include "ui/resources/AppIcons.h"

#include <gtest/gtest.h>
#include <set>

namespace {

struct Extent {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

} // namespace

TEST(AppIcons, EverySizeIsCrispPixelArtFillingItsSize) {
    std::set<platform::Pixel> table;
    for (const ui::ColourEntry& e : ui::ColourTable)
        table.insert(platform::pixelFromColorRef(e.value));
    for (int size : ui::resources::kAppIconSizes) {
        const platform::Surface icon = ui::resources::appIcon(size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        Extent e;
        int foreign = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const platform::Pixel p = icon.at(x, y);
                if (p == 0)
                    continue;
                foreign += table.count(p) == 0;
                e = {std::min(e.left, x), std::min(e.top, y), std::max(e.right, x),
                     std::max(e.bottom, y)};
            }
        }
        EXPECT_EQ(foreign, 0) << size;
        EXPECT_EQ(icon.at(0, 0), 0u) << size << ": the corner is clear";
        // The shape spans at least half the size and is centred to within a pixel of its art.
        EXPECT_GE(e.right - e.left + 1, size / 2) << size;
        EXPECT_LE(std::abs((e.left + e.right) - (size - 1)), 1 + size / 16) << size;
    }
}
