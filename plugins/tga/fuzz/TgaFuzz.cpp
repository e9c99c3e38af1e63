// Any input through the plug-in's entry points: a result always, and on success two handles whose
// sizes agree with the description they carry.
#define LUMICADE_PLUGIN_IMPLEMENTATION
#include "PluginApi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The bytes are copied in the host's order, so this gives the little-endian value on a
// little-endian host; memcpy lets p be unaligned.
std::uint32_t le32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void checkPicture(PluginHandle description, PluginHandle bits) {
    std::uint64_t dBytes = 0, bBytes = 0;
    auto* d = static_cast<const std::uint8_t*>(PluginLockMemory(description, &dBytes));
    auto* b = static_cast<const std::uint8_t*>(PluginLockMemory(bits, &bBytes));
    // The 40-byte minimum covers each field read below, the last of which ends at byte 24.
    if (d == nullptr || b == nullptr || dBytes < 40)
        std::abort();
    const std::uint32_t width = le32(d + 4), height = le32(d + 8);
    const std::uint32_t bitCount = d[14] | d[15] << 8;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which round up to 3
    // words, or 12 bytes.
    const std::uint64_t row = (std::uint64_t(bitCount) * width + 31) / 32 * 4;
    if (row * height != bBytes || le32(d + 20) != bBytes)
        std::abort();
    // The volatile sink keeps the compiler from dropping the reads, which touch one byte in 509
    // across the reported size.
    volatile std::uint8_t sink = 0;
    for (std::uint64_t i = 0; i < bBytes; i += 509)
        sink = sink ^ b[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PluginPictureInfo info;
    const std::int32_t infoResult =
        GetPictureInfo(data, std::int64_t(size), PLUGIN_INPUT_MEMORY, &info);
    PluginHandle description = nullptr, bits = nullptr;
    const std::int32_t result =
        GetPicture(data, std::int64_t(size), PLUGIN_INPUT_MEMORY, &description, &bits, nullptr, 0);
    if (result == PLUGIN_OK) {
        // The reverse isn't required: information may be given for a picture whose pixels then
        // fail to decode.
        if (infoResult != PLUGIN_OK)
            std::abort();
        checkPicture(description, bits);
    } else if (description != nullptr || bits != nullptr) {
        std::abort();
    }
    PluginFreeMemory(description);
    PluginFreeMemory(bits);
    return 0;
}
