#include "bmp_fixtures.h"

#include <fstream>
#include <iterator>
#include <random>

namespace imaging_test {

ScratchFolder::ScratchFolder() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("lumicade-imaging-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string ScratchFolder::write(const std::string& name,
                                 const std::vector<std::uint8_t>& bytes) const {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace imaging_test
