#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "test") {
        namespace fs = std::filesystem;
        std::string pattern =
            (fs::temp_directory_path() / ("lumicade-" + tag + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder path ending with "/".
    std::string folder() const { return path_.string() + "/"; }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
