#pragma once
// libFuzzer body shared by the plug-in fuzz targets: every input goes through the header test,
// the picture information, the decode and the thumbnail decode, as the host would call them.
#define LUMICADE_PLUGIN_IMPLEMENTATION
#include "PluginApi.h"

#include <cstddef>
#include <cstdint>

inline int fuzzPlugin(const std::uint8_t* data, std::size_t size) {
    IsSupported("fuzz", data, std::uint32_t(size));
    PluginPictureInfo info;
    GetPictureInfo(data, std::int64_t(size), PLUGIN_INPUT_MEMORY, &info);
    PluginHandle description = nullptr, bits = nullptr;
    if (GetPicture(data, std::int64_t(size), PLUGIN_INPUT_MEMORY, &description, &bits, nullptr,
                   0) == PLUGIN_OK) {
        std::uint64_t n = 0;
        const auto* p = static_cast<const volatile std::uint8_t*>(PluginLockMemory(bits, &n));
        if (n > 0)
            (void)p[n - 1]; // the whole block must be there
    }
    PluginFreeMemory(description);
    PluginFreeMemory(bits);
    description = bits = nullptr;
    GetThumbnail(data, std::int64_t(size), PLUGIN_INPUT_MEMORY, 64, 48, &info, &description, &bits,
                 nullptr, 0);
    PluginFreeMemory(description);
    PluginFreeMemory(bits);
    return 0;
}
