// libFuzzer target for one decoder of the image library (chosen by LUMICADE_FUZZ_DECODER): the
// input is written to a private file, its header read, decoded, mapped and, for good pictures,
// reduced to 8 bits.
// The JPEG target also decodes each input into a block of its own (LUMICADE_FUZZ_INTO_BLOCK) and
// at 1/8, where progressive files are read from their DC coefficients alone.
#include "imglib/ImgLib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& inputPath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/lumicade-fuzz-" +
               std::to_string(getpid()) + ".img";
    }();
    return path;
}

// Registered after the path exists, so that it is removed before the path is destroyed: a run
// leaves nothing behind.
void removeInputAtExit() {
    static const int registered =
        (inputPath(), std::atexit([] { std::remove(inputPath().c_str()); }));
    (void)registered;
}

bool writeInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(inputPath().c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static imglib::Library library;
    removeInputAtExit();
    if (!writeInput(data, size))
        return 0;
#ifdef LUMICADE_FUZZ_INTO_BLOCK
    std::vector<std::uint8_t> block;
    platform::BitmapInfo description{};
    library.JPGtoBlock(
        inputPath(),
        [&](const platform::BitmapInfo& d) {
            block.assign(d.bmiHeader.biSizeImage, 0xAB);
            return std::span<std::uint8_t>(block);
        },
        description);
    library.DeleteDIB(library.JPGtoDIBScaled(inputPath(), 1, 1));
#endif
    // The header query a page makes before it decodes, with the memory a decode would hold.
    platform::BitmapInfo header{};
    std::size_t decoderBytes = 0;
    library.headerOf(inputPath(), header, &decoderBytes, 64, 48);
    const imglib::Handle h = library.LUMICADE_FUZZ_DECODER(inputPath());
    if (imglib::isFailure(h))
        return 0;
    void *info = nullptr, *unused1 = nullptr, *bits = nullptr, *unused2 = nullptr;
    if (library.MapDIB(h, info, unused1, bits, unused2) == 0)
        library.DIBto8Bit(h);
    library.DeleteDIB(h);
    return 0;
}
