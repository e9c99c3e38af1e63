// libFuzzer target: BMPREAD on each input, then the conversion of what it read into a surface,
// as the drawing routines do. Any crash, leak or undefined behaviour is a finding.
#include "imaging/BmpFile.h"
#include "imaging/ImagingState.h"
#include "platform/DibPixels.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Pictures beyond this are read but not converted: the conversion of a 10000 x 10000 RLE file
// costs a second and finds nothing a smaller one would not.
constexpr std::int64_t MaxConvertedPixels = std::int64_t(1) << 22;

struct Harness {
    ImagingState st;
    std::string path = (std::filesystem::temp_directory_path() /
                        ("fuzz-bmpread-" + std::to_string(getpid()) + ".bmp"))
                           .string();
    ~Harness() { std::remove(path.c_str()); }
};

Harness& harness() {
    static Harness h; // one pixel buffer for the whole run, as in the program
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = harness();
    {
        std::ofstream out(h.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    ImagingState& st = h.st;
    st.Load.SourceFileName = h.path;
    st.Load.LoadPurpose = size > 0 && data[0] == 'H' ? 3 : 0; // header-only now and then
    st.Load.LoadFailed = 0;
    imaging::BMPREAD(st);
    if (st.Load.LoadFailed || st.Load.LoadPurpose == 3)
        return 0;
    const auto& header = st.Slots.Description[0].bmiHeader;
    if (std::int64_t(header.biWidth) * header.biHeight > MaxConvertedPixels)
        return 0;
    const auto picture = platform::decodeDib(st.Slots.Description[0],
                                             {st.Slots.PixelBuf.data(), st.Slots.PixelBuf.size()});
    if (!picture)
        std::abort(); // everything BMPREAD accepts must be drawable
    return 0;
}
