// libFuzzer target of the import plug-in for HEIF files (HEIC, AVIF).
#include "plugins_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzPlugin(data, size);
}
