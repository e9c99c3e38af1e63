#pragma once
// The public collections of test images kept beside the repository (shared/testimages next to
// the repository's folder): where they are, their files, and the reference renderings of the
// BMP Suite. Tests skip when the collections are absent.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

inline std::filesystem::path testImages() {
    return std::filesystem::path(LUMICADE_SOURCE_DIR) / ".." / "shared" / "testimages";
}

// The files of one folder of the collections with the extension given, sorted by name; empty
// when the folder is not there.
inline std::vector<std::filesystem::path> testImageFiles(const std::string& folder,
                                                         const std::string& extension) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(testImages() / folder, ec))
        if (e.is_regular_file() && e.path().extension() == extension)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// For each BMP Suite file named in html/bmpsuite.html ("g/pal8.bmp"), the reference renderings
// shown beside it, in their order ("pal8nonsquare-v.png", "pal8nonsquare-e.png").
inline std::map<std::string, std::vector<std::string>> bmpSuiteReferences() {
    std::ifstream in(testImages() / "bmpsuite-2.8" / "html" / "bmpsuite.html");
    const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::map<std::string, std::vector<std::string>> references;
    std::vector<std::string> pending;
    const std::string marker = "src=\"";
    for (std::size_t at = html.find(marker); at != std::string::npos;
         at = html.find(marker, at + 1)) {
        const std::size_t begin = at + marker.size();
        const std::string source = html.substr(begin, html.find('"', begin) - begin);
        if (source.rfind("../", 0) == 0) {
            references[source.substr(3)] = pending;
            pending.clear();
        } else if (source.find('/') == std::string::npos) {
            pending.push_back(source);
        }
    }
    return references;
}

} // namespace testsupport
