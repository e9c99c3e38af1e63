// What turning photos upright costs (not run by CI):
//   imglib_orientation FILE.jpg [ROUNDS]
// writes copies of the JPEG with the EXIF orientations 1 to 8 into the folder of the file and
// decodes each with JPGtoBlock (the image window's decode) in rounds that alternate the
// orientations; prints each orientation's best time and its ratio to orientation 1.
#include "imglib/ImgLib.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The file with an APP1 EXIF block holding only the orientation, right after SOI.
Bytes withOrientation(Bytes jpeg, int orientation) {
    const Bytes exif{0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f',  0, 0,
                     'M',  'M',  0,    0x2A, 0,   0,   0,   0x08, 0, 0x01,
                     0x01, 0x12, 0,    0x03, 0,   0,   0,   0x01, 0, std::uint8_t(orientation),
                     0,    0,    0,    0,    0,   0};
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

double decodeMs(imglib::Library& lib, const std::string& path, std::vector<std::uint8_t>& block) {
    const imglib::PixelPlace place = [&](const platform::BitmapInfo& d) {
        block.resize(d.bmiHeader.biSizeImage);
        return std::span<std::uint8_t>(block);
    };
    platform::BitmapInfo description{};
    const Clock::time_point start = Clock::now();
    if (lib.JPGtoBlock(path, place, description) != 0)
        std::fprintf(stderr, "%s does not decode\n", path.c_str());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: imglib_orientation FILE.jpg [ROUNDS]\n");
        return 2;
    }
    const std::string source = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    std::ifstream in(source, std::ios::binary);
    const Bytes jpeg{std::istreambuf_iterator<char>(in), {}};
    if (jpeg.size() < 4) {
        std::fprintf(stderr, "cannot read %s\n", source.c_str());
        return 1;
    }
    std::vector<std::string> paths;
    for (int o = 1; o <= 8; ++o) {
        paths.push_back(source + ".o" + std::to_string(o) + ".jpg");
        const Bytes file = withOrientation(jpeg, o);
        std::ofstream(paths.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    imglib::Library lib;
    std::vector<std::uint8_t> block;
    std::vector<double> best(8, 1e9);
    for (int r = 0; r < rounds; ++r)
        for (int o = 0; o < 8; ++o)
            best[std::size_t(o)] =
                std::min(best[std::size_t(o)], decodeMs(lib, paths[std::size_t(o)], block));
    for (int o = 0; o < 8; ++o)
        std::printf("orientation %d: %7.1f ms  %.3f x\n", o + 1, best[std::size_t(o)],
                    best[std::size_t(o)] / best[0]);
    for (const std::string& p : paths)
        std::remove(p.c_str());
    return 0;
}
