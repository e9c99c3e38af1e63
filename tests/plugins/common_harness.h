#pragma once
// Loads one import plug-in from the program folder and decodes pictures through its exported
// functions, so that the tests see what the host sees.
#include "../../plugins/PluginApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plugintest {

// A decoded picture with its colours resolved: pixel(x, y) is 0xRRGGBB, y from the top.
struct Decoded {
    std::int32_t result = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitCount = 0;
    std::vector<std::uint8_t> description;
    std::vector<std::uint8_t> bits;

    std::uint32_t pixel(int x, int y) const;
    // All pixels, top row first.
    std::vector<std::uint32_t> pixels() const;
};

class Plugin {
public:
    explicit Plugin(const std::string& fileName);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    std::string info(int infoNo) const;
    bool supported(const std::vector<std::uint8_t>& head) const;
    std::int32_t pictureInfo(const std::vector<std::uint8_t>& file, PluginPictureInfo& out) const;
    Decoded decode(const std::vector<std::uint8_t>& file) const;
    Decoded decodeFile(const std::string& path) const;
    // GetPluginFlags; 0 for a plug-in without it.
    std::uint32_t flags() const;
    // GetThumbnail on the bytes of a file; info receives the whole picture's information.
    Decoded thumbnail(const std::vector<std::uint8_t>& file, int minWidth, int minHeight,
                      PluginPictureInfo& info) const;

private:
    Decoded finish(std::int32_t result, PluginHandle description, PluginHandle bits) const;

    void* handle_ = nullptr;
    PluginApiVersionFn version_ = nullptr;
    GetPluginInfoFn info_ = nullptr;
    IsSupportedFn supported_ = nullptr;
    GetPictureInfoFn pictureInfo_ = nullptr;
    GetPictureFn picture_ = nullptr;
    PluginLockMemoryFn lock_ = nullptr;
    PluginFreeMemoryFn free_ = nullptr;
    GetPluginFlagsFn flags_ = nullptr;
    GetThumbnailFn thumbnail_ = nullptr;
};

// Pixels given as 0xRRGGBB, top row first, for comparing with Decoded::pixels().
using Pixels = std::vector<std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

// Every byte string a hostile-input table holds must be refused by both decoding calls.
void expectRefused(const Plugin& plugin, const std::vector<std::uint8_t>& file,
                   const std::string& what);

// Every proper prefix of a valid file must be refused without a crash.
void expectTruncationsRefused(const Plugin& plugin, const std::vector<std::uint8_t>& file,
                              std::size_t from = 0);

std::vector<std::uint8_t> bytesOf(const std::string& text);

} // namespace plugintest
