#pragma once
// The desktop's shared thumbnail cache: 256-pixel "large" PNG thumbnails named by the MD5 of the
// file's URI and carrying its URI and modification time, and records of files that failed to
// decode under fail/lumicade/. Everything here is safe to call from several threads at once;
// failures of the cache folder are ignored (the cache is only ever a shortcut).
#include "imaging/ThumbDecode.h"
#include "imglib/PngText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace thumbs {

// Size and modification time of a file: what a decoded or cached picture of it is checked by.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file; nothing when there is none.
std::optional<FileStamp> stampOf(const std::string& path);

// $XDG_CACHE_HOME/thumbnails, else $HOME/.cache/thumbnails; "" when neither is an absolute path.
std::string sharedThumbnailFolder();

// The URI the desktop names a local file by: "file://" and the absolute path, every byte but
// letters, digits and !$&'()*+,-./:=@_~ written as %XX.
std::string fileUri(const std::string& absolutePath);

class ThumbCache {
public:
    static constexpr int LargeSize = 256;

    // folder: the thumbnails folder; "" turns the cache off. Folders are made when needed.
    explicit ThumbCache(std::string folder = {});

    bool enabled() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }
    // A file the cache may hold: an absolute path outside the cache folder.
    bool holds(const std::string& path) const;

    // The large thumbnail of the file, when its URI and modification time (and its size, when
    // it records one) are the file's.
    std::optional<imglib::BgrPicture> find(const std::string& path, const FileStamp& stamp) const;
    // The file failed to decode at this modification time before.
    bool failedBefore(const std::string& path, const FileStamp& stamp) const;

    // Writes the large thumbnail of a decoded picture: fitted into 256 x 256 by the file's own
    // size (never enlarged), replaced atomically.
    void store(const std::string& path, const FileStamp& stamp, int format,
               const imaging::ThumbPicture& picture) const;
    void storeFailure(const std::string& path, const FileStamp& stamp) const;

    // The size of the large thumbnail of a w x h picture.
    static std::pair<int, int> largeSize(int w, int h);

private:
    std::string folder_;    // ends without "/"
    std::string canonical_; // the folder with links resolved, as far as it exists
};

} // namespace thumbs
