/*
 * Gives each test its own temporary tree and plain byte access to files in it. Paths are passed
 * relative to the root, and missing parent folders are made on the way, so a test can name a deep
 * file at once.
 */
#pragma once
// Temporary folder trees for the folder tests; never the user's home folder.
#include "support/FileTimes.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace folderstest {

class TempTree {
public:
    // The tree's root without a trailing "/".
    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // An existing folder is no error, so tests call this again just to get the path.
    std::string folder(const std::string& relative) const {
        std::filesystem::create_directories(path(relative));
        return path(relative);
    }
    std::string file(const std::string& relative, const std::string& content = "x") const {
        std::filesystem::path p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // The target is stored as given, not taken relative to the root.
    void link(const std::string& target, const std::string& relative) const {
        std::filesystem::create_symlink(target, path(relative));
    }

private:
    // Must stay above root_, which is initialised from it.
    testsupport::TempFolder folder_{"folders"};
    std::string root_ = folder_.path();
};

// A file that cannot be opened reads as an empty vector.
inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace folderstest
