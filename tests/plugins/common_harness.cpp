/*
 * Opens a plug-in as a shared library, calls it through looked-up function pointers and turns what
 * it returns into plain copies the tests can inspect. Each decoding call ends in one common step
 * that checks the returned handles, copies and frees the memory, and checks the bitmap header
 * against the data sizes. Pixels are then read from those copies, so a decoded picture stays
 * usable after its plug-in is closed. The refusal helpers at the end feed damaged files through
 * the same path.
 */
#include "plugins/common_harness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace plugintest {

std::uint32_t Decoded::pixel(int x, int y) const {
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32
    // * 4 = 16 bytes. The bottom row comes first in memory, hence the flipped y below. x and y
    // must lie inside the picture, as nothing checks them.
    const std::size_t stride = std::size_t((width * bitCount + 31) / 32 * 4);
    const std::uint8_t* row = bits.data() + std::size_t(height - 1 - y) * stride;
    int index = 0;
    switch (bitCount) {
    case 1:
        index = row[x >> 3] >> (7 - (x & 7)) & 1;
        break;
    case 4:
        // The left pixel of each pair sits in the high four bits, so an even x shifts by 4.
        index = row[x >> 1] >> (x & 1 ? 0 : 4) & 15;
        break;
    case 8:
        index = row[x];
        break;
    case 24:
    case 32: {
        const std::uint8_t* p = row + std::size_t(x) * std::size_t(bitCount / 8);
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    default:
        ADD_FAILURE() << "unexpected bit count " << bitCount;
        return 0;
    }
    // The palette follows the 40-byte header, four bytes an entry in the order blue, green, red;
    // entry 3 starts at byte 52.
    const std::uint8_t* q = description.data() + 40 + 4 * index;
    return std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
}

// Pixel (x, y) lands at y * width + x. A failed decode has width and height 0 and gives an empty
// list.
std::vector<std::uint32_t> Decoded::pixels() const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(pixel(x, y));
    return out;
}

Plugin::Plugin(const std::string& fileName) {
    // Joined without a separator, so the program folder must end in one.
    const std::string path = std::string(LUMICADE_PROGRAM_DIR) + fileName;
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test;
    // RTLD_LOCAL keeps the equally named exports of several plug-ins apart.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        return;
    version_ = reinterpret_cast<PluginApiVersionFn>(dlsym(handle_, "PluginApiVersion"));
    info_ = reinterpret_cast<GetPluginInfoFn>(dlsym(handle_, "GetPluginInfo"));
    supported_ = reinterpret_cast<IsSupportedFn>(dlsym(handle_, "IsSupported"));
    pictureInfo_ = reinterpret_cast<GetPictureInfoFn>(dlsym(handle_, "GetPictureInfo"));
    picture_ = reinterpret_cast<GetPictureFn>(dlsym(handle_, "GetPicture"));
    lock_ = reinterpret_cast<PluginLockMemoryFn>(dlsym(handle_, "PluginLockMemory"));
    free_ = reinterpret_cast<PluginFreeMemoryFn>(dlsym(handle_, "PluginFreeMemory"));
    flags_ = reinterpret_cast<GetPluginFlagsFn>(dlsym(handle_, "GetPluginFlags"));
    thumbnail_ = reinterpret_cast<GetThumbnailFn>(dlsym(handle_, "GetThumbnail"));
    // GetPluginFlags and GetThumbnail may be missing and are left out of this test. The version is
    // called last, once its pointer is known to be set. Most other methods call through their
    // pointers unchecked, so loaded() must hold before they are used.
    if (!version_ || !info_ || !supported_ || !pictureInfo_ || !picture_ || !lock_ || !free_ ||
        version_() != PLUGIN_API_VERSION) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

Plugin::~Plugin() {
    if (handle_ != nullptr)
        dlclose(handle_);
}

std::string Plugin::info(int infoNo) const {
    char buffer[256];
    const std::int32_t n = info_(infoNo, buffer, sizeof buffer);
    // The length comes from the plug-in's return value, not from a terminator, so it must lie
    // between 0 and the buffer's size.
    return std::string(buffer, std::size_t(n));
}

bool Plugin::supported(const std::vector<std::uint8_t>& head) const {
    // The name passed has no extension, which leaves the plug-in just the bytes to judge by.
    return supported_("picture", head.data(), std::uint32_t(head.size())) != 0;
}

std::int32_t Plugin::pictureInfo(const std::vector<std::uint8_t>& file,
                                 PluginPictureInfo& out) const {
    return pictureInfo_(file.data(), std::int64_t(file.size()), PLUGIN_INPUT_MEMORY, &out);
}

// Takes over both handles of a decoding call. A failed call must have left them null; after a
// successful one the blocks are copied before they go back through the plug-in's own free
// function.
Decoded Plugin::finish(std::int32_t result, PluginHandle description, PluginHandle bits) const {
    Decoded d;
    d.result = result;
    if (result != PLUGIN_OK) {
        EXPECT_EQ(description, nullptr);
        EXPECT_EQ(bits, nullptr);
        return d;
    }
    std::uint64_t n = 0;
    const auto* p = static_cast<const std::uint8_t*>(lock_(description, &n));
    d.description.assign(p, p + n);
    p = static_cast<const std::uint8_t*>(lock_(bits, &n));
    d.bits.assign(p, p + n);
    free_(description);
    free_(bits);
    const auto le32 = [&](int at) {
        return std::int32_t(d.description[at] | d.description[at + 1] << 8 |
                            d.description[at + 2] << 16 | d.description[at + 3] << 24);
    };
    EXPECT_GE(d.description.size(), 40u);
    EXPECT_EQ(le32(0), 40);
    d.width = le32(4);
    d.height = le32(8);
    d.bitCount = d.description[14] | d.description[15] << 8;
    const std::size_t stride = std::size_t((d.width * d.bitCount + 31) / 32 * 4);
    EXPECT_EQ(d.bits.size(), stride * std::size_t(d.height));
    EXPECT_EQ(std::size_t(le32(20)), d.bits.size());
    // A colour count of 0 means a full palette up to 8 bits: 256 entries at 8 bits, so at least 40
    // + 1024 bytes of description.
    const std::int32_t colours = le32(32) != 0 ? le32(32) : d.bitCount <= 8 ? 1 << d.bitCount : 0;
    EXPECT_GE(d.description.size(), 40u + 4u * std::size_t(colours));
    return d;
}

Decoded Plugin::decode(const std::vector<std::uint8_t>& file) const {
    PluginHandle description = nullptr, bits = nullptr;
    const std::int32_t r = picture_(file.data(), std::int64_t(file.size()), PLUGIN_INPUT_MEMORY,
                                    &description, &bits, nullptr, 0);
    return finish(r, description, bits);
}

Decoded Plugin::decodeFile(const std::string& path) const {
    PluginHandle description = nullptr, bits = nullptr;
    // With PLUGIN_INPUT_FILE the first argument is the path instead of the data, and the length is
    // passed as 0.
    const std::int32_t r =
        picture_(path.c_str(), 0, PLUGIN_INPUT_FILE, &description, &bits, nullptr, 0);
    return finish(r, description, bits);
}

std::uint32_t Plugin::flags() const {
    return flags_ != nullptr ? flags_() : 0;
}

Decoded Plugin::thumbnail(const std::vector<std::uint8_t>& file, int minWidth, int minHeight,
                          PluginPictureInfo& info) const {
    PluginHandle description = nullptr, bits = nullptr;
    // Without GetThumbnail the result is -1 with both handles still null, which passes through
    // finish as an ordinary failure and leaves info untouched.
    const std::int32_t r =
        thumbnail_ == nullptr
            ? -1
            : thumbnail_(file.data(), std::int64_t(file.size()), PLUGIN_INPUT_MEMORY, minWidth,
                         minHeight, &info, &description, &bits, nullptr, 0);
    return finish(r, description, bits);
}

void expectRefused(const Plugin& plugin, const std::vector<std::uint8_t>& file,
                   const std::string& what) {
    // Zeroed so that a plug-in reporting success without filling in the width fails the check
    // below.
    PluginPictureInfo info{};
    const std::int32_t infoResult = plugin.pictureInfo(file, info);
    const Decoded d = plugin.decode(file);
    EXPECT_NE(d.result, PLUGIN_OK) << what;
    // A header that passes may still hold broken data; a broken header must fail both calls.
    if (infoResult == PLUGIN_OK) {
        EXPECT_GT(info.width, 0) << what;
    }
}

void expectTruncationsRefused(const Plugin& plugin, const std::vector<std::uint8_t>& file,
                              std::size_t from) {
    // Decodes once for every length from `from` up to one byte short of the whole, so long files
    // get slow; from 0 includes the empty file.
    for (std::size_t n = from; n < file.size(); ++n) {
        const std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(n));
        EXPECT_NE(plugin.decode(cut).result, PLUGIN_OK) << "cut to " << n << " bytes";
    }
}

// Copies the string's full length, zero bytes included; a literal holding one must arrive as a
// std::string built with its length, or it ends there.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace plugintest
