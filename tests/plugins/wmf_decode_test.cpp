#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"
#include "support/AllocationMeter.h"

#include <gtest/gtest.h>
#include <optional>

namespace plugintest {
namespace {

const Plugin& wmf() {
    static const Plugin plugin("ifWMF.spi");
    return plugin;
}

// Writes a metafile record by record: function number and 16-bit parameters.
class WmfWriter {
public:
    void record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
        putLe32(records_, std::uint32_t(3 + params.size()));
        putLe16(records_, function);
        for (const std::uint16_t p : params)
            putLe16(records_, p);
        largest_ = std::max<std::uint32_t>(largest_, std::uint32_t(3 + params.size()));
    }
    // A placeable metafile framed (0, 0)-(w, h) at `inch` units per inch, with `objects` slots.
    Bytes bytes(int w, int h, int inch, int objects) const {
        Bytes out;
        putLe32(out, 0x9AC6CDD7);
        putLe16(out, 0);
        for (const int v : {0, 0, w, h})
            putLe16(out, std::uint32_t(v));
        putLe16(out, std::uint32_t(inch));
        putLe32(out, 0);
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < 20; i += 2)
            sum ^= std::uint16_t(out[i] | out[i + 1] << 8);
        putLe16(out, sum);
        putLe16(out, 1); // in memory
        putLe16(out, 9);
        putLe16(out, 0x0300);
        putLe32(out, std::uint32_t(9 + records_.size() / 2 + 3));
        putLe16(out, std::uint32_t(objects));
        putLe32(out, largest_);
        putLe16(out, 0);
        out.insert(out.end(), records_.begin(), records_.end());
        putLe32(out, 3); // end of file
        putLe16(out, 0);
        return out;
    }

private:
    Bytes records_;
    std::uint32_t largest_ = 3;
};

// A red rectangle without outline from (20, 10) to (60, 40) on a w x h frame at inch units per
// inch.
Bytes redRectangle(int w = 100, int h = 50, int inch = 96) {
    WmfWriter m;
    m.record(0x020B, {0, 0});                 // window origin
    m.record(0x020C, {50, 100});              // window extent
    m.record(0x02FC, {0, 0x00FF, 0x0000, 0}); // solid red brush
    m.record(0x012D, {0});                    // select it
    m.record(0x02FA, {5, 0, 0, 0, 0});        // null pen
    m.record(0x012D, {1});                    // select it
    m.record(0x041B, {40, 60, 10, 20});       // rectangle: bottom, right, top, left
    return m.bytes(w, h, inch, 2);
}

TEST(WmfPlugin, DrawsAtItsOwnSizeOnWhite) {
    ASSERT_TRUE(wmf().loaded());
    const Bytes file = redRectangle();
    EXPECT_TRUE(wmf().supported(file));
    PluginPictureInfo info{};
    ASSERT_EQ(wmf().pictureInfo(file, info), PLUGIN_OK);
    EXPECT_EQ(info.width, 100);
    EXPECT_EQ(info.height, 50);
    const Decoded d = wmf().decode(file);
    ASSERT_EQ(d.result, PLUGIN_OK);
    EXPECT_EQ(d.width, 100);
    EXPECT_EQ(d.height, 50);
    EXPECT_EQ(d.pixel(40, 25), 0xFF0000u);
    EXPECT_EQ(d.pixel(5, 5), 0xFFFFFFu);
    EXPECT_EQ(d.pixel(90, 45), 0xFFFFFFu);
    // libwmf is used by one call at a time: the plug-in may be called from any thread.
    EXPECT_NE(wmf().flags() & PLUGIN_FLAG_THREAD_SAFE, 0u);
}

// Text in a font of the given height (and width, 0 for the font's own) on a 100 x 50 frame.
Bytes textInFont(int height, int width = 0) {
    WmfWriter m;
    m.record(0x02FB, {std::uint16_t(height), std::uint16_t(width), 0, 0, 400, 0, 0, 0, 0,
                      'A' | 'r' << 8, 'i' | 'a' << 8, 'l', 0}); // font "Arial"
    m.record(0x012D, {0});                                      // select it
    m.record(0x0521, {2, 'W' | 'g' << 8, 40, 10});              // "Wg" at (10, 40)
    return m.bytes(100, 50, 96, 1);
}

// The same metafile with its frame's left side beyond its right one.
Bytes inverted(Bytes file) {
    file[6] = 0x32;
    file[7] = 0x75; // 30002
    return file;
}

TEST(WmfPlugin, HostileFilesAreRefused) {
    const Bytes good = redRectangle();
    WmfWriter endless;
    endless.record(0x041B, {40, 60, 10, 20});
    Bytes badRecord = endless.bytes(100, 50, 96, 0);
    badRecord[40] = 0xFF; // a record claiming 2^24 words
    badRecord[41] = 0xFF;
    badRecord[42] = 0xFF;
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"placeable header only", Bytes(good.begin(), good.begin() + 22)},
        {"huge frame", redRectangle(32767, 50, 1)}, // 32767 inches wide
        {"record beyond the file", badRecord},
        {"inverted frame", inverted(good)},
        {"text on an inverted frame", inverted(textInFont(32000))},
    };
    for (const auto& c : cases)
        expectRefused(wmf(), c.file, c.what);
    expectTruncationsRefused(wmf(), good, 40);
}

TEST(WmfPlugin, AFontFarTallerThanTheFrameCostsNoMoreThanTheFrame) {
    ASSERT_TRUE(wmf().loaded());
    const std::pair<int, int> fonts[] = {{30, 0}, {-32000, 0}, {32000, 0}, {0, 32000}};
    for (const auto& [height, width] : fonts) {
        SCOPED_TRACE(std::to_string(height) + " x " + std::to_string(width));
        std::optional<testsupport::AllocationMeter> meter;
        if (testsupport::AllocationMeter::available())
            meter.emplace();
        const Decoded d = wmf().decode(textInFont(height, width));
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.width, 100);
        if (meter) {
            EXPECT_LT(meter->peak(), std::size_t(32) << 20);
        }
    }
}

} // namespace
} // namespace plugintest
