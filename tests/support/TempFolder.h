#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "test") {
        namespace fs = std::filesystem;
        std::string pattern =
            (fs::temp_directory_path() / ("lumicade-" + tag + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Give back the permissions a test took away, so that everything can be removed.
        ::chmod(path_.c_str(), 0755);
        for (auto it = fs::recursive_directory_iterator(
                 path_, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                ::chmod(it->path().c_str(), 0755);
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder path ending with "/".
    std::string folder() const { return path_.string() + "/"; }
    std::string path() const { return path_.string(); }
    // A path inside the folder.
    std::filesystem::path operator/(const std::filesystem::path& inside) const {
        return path_ / inside;
    }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
