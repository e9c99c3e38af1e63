/*
 * Reads and writes PNG thumbnails and failure records in the desktop's shared cache. Both kinds
 * are named by the MD5 of the file's URI and carry texts that tie them to one state of the file;
 * readEntry accepts an entry only if these match. store scales a decoded picture and
 * writeAtomically puts it in place, while holds tells beforehand whether a path may be cached.
 * Failed writes are dropped silently, so a caller learns of them only by a later miss.
 */
#include "thumbs/ThumbCache.h"

#include "folders/ImageFormats.h"
#include "platform/DibPixels.h"
#include "thumbs/Md5.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace thumbs {

namespace {

constexpr const char* FailFolder = "/fail/lumicade";
constexpr const char* Software = "Lumicade";

bool plainUriByte(unsigned char c) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // strchr also finds the terminating zero of its string, hence the separate test for a zero
    // byte.
    return alnum || (c != 0 && std::strchr("!$&'()*+,-./:=@_~", c) != nullptr);
}

// Makes the folder and the missing ones above it, private to the user as the standard asks.
bool makeFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t slash = folder.rfind('/');
    // Recurses to the nearest folder that exists, then creates downwards on the way back. The root
    // itself is never requested, as a slash at position 0 ends the recursion.
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    // EEXIST counts as success because another thread or program may have made the folder since
    // the stat above.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal may interrupt the call before anything is written; the same rest is then tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take only part of the bytes, so the next one goes on from there.
        done += std::size_t(n);
    }
    return true;
}

// A temporary file beside the target, renamed over it once complete; readers never see half a
// thumbnail. No flush: a thumbnail lost in a crash is simply made again.
void writeAtomically(const std::string& folder, const std::string& name,
                     const std::vector<std::uint8_t>& bytes) {
    if (!makeFolders(folder))
        return;
    // The temporary file lies in the target's own folder because a rename replaces atomically only
    // within one file system. mkstemp fills in the six X and so gives each writer its own file.
    std::string temp = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0)
        return;
    const bool written = writeAll(fd, bytes);
    // The order matters: close runs first in every case, so the descriptor is not leaked, and the
    // rename is reached only after a complete write. Any failure removes the temporary file.
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), (folder + "/" + name).c_str()) != 0)
        ::unlink(temp.c_str());
}

bool textMatches(const imglib::TextChunks& texts, const std::string& key, const std::string& value,
                 bool required) {
    for (const auto& [k, v] : texts)
        if (k == key)
            return v == value;
    // The first text with the key decides above; a missing one passes only if it is optional.
    return !required;
}

// MTime as written by the desktop: whole seconds, sometimes with a fraction after them.
bool mtimeMatches(const imglib::TextChunks& texts, std::int64_t seconds) {
    const std::string whole = std::to_string(seconds);
    for (const auto& [k, v] : texts)
        if (k == "Thumb::MTime")
            return v == whole || (v.starts_with(whole + ".") && v.size() > whole.size() + 1);
    return false;
}

imglib::TextChunks standardTexts(const std::string& path, const FileStamp& stamp) {
    return {{"Thumb::URI", fileUri(path)},
            {"Thumb::MTime", std::to_string(stamp.seconds)},
            {"Thumb::Size", std::to_string(stamp.size)},
            {"Software", Software}};
}

// The type of a format, where the format table names one (the entry is optional).
std::string_view mimeType(int format) {
    const FormatRecord* f = formatRecord(format);
    return f ? f->mimeType : std::string_view();
}

// Box-averages the picture (any description the drawing layer reads) into w x h.
std::optional<imglib::BgrPicture> fitPicture(const imaging::ThumbPicture& p, int w, int h) {
    platform::BitmapInfo info{};
    // The description may be shorter or longer than the structure; only the common part is copied
    // and the rest stays zero.
    std::memcpy(&info, p.description.data(), std::min(p.description.size(), sizeof info));
    const platform::DibSampler sampler(info, p.pixels);
    const int sw = info.bmiHeader.biWidth;
    // A negative height marks a bitmap stored from the top row down, so only its magnitude is the
    // size.
    const int sh = std::abs(info.bmiHeader.biHeight);
    if (!sampler.usable() || sw < 1 || sh < 1)
        return std::nullopt;
    std::vector<int> columns(static_cast<std::size_t>(sw));
    std::iota(columns.begin(), columns.end(), 0);
    std::vector<platform::Pixel> row(static_cast<std::size_t>(sw));
    std::vector<std::uint32_t> sums(std::size_t(w) * 3);
    imglib::BgrPicture out;
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t(w) * std::size_t(h) * 3);
    for (int ty = 0; ty < h; ++ty) {
        const int y0 = int(std::int64_t(ty) * sh / h);
        // Each target row averages the source rows y0 to y1 - 1. Reducing 3 rows to 2 gives the
        // ranges 0..0 and 1..2; the maximum guarantees at least one row when the source has fewer
        // rows than the target. Columns are treated alike below.
        const int y1 = std::max(y0 + 1, int(std::int64_t(ty + 1) * sh / h));
        std::fill(sums.begin(), sums.end(), 0u);
        std::vector<int> counts(std::size_t(w), 0);
        for (int y = y0; y < y1; ++y) {
            if (!sampler.sampleRow(y, columns, row.data()))
                return std::nullopt;
            for (int tx = 0; tx < w; ++tx) {
                const int x0 = int(std::int64_t(tx) * sw / w);
                const int x1 = std::max(x0 + 1, int(std::int64_t(tx + 1) * sw / w));
                for (int x = x0; x < x1; ++x) {
                    const platform::Pixel px = row[std::size_t(x)];
                    // The low byte goes first, as the B, G, R order of the output needs.
                    sums[3 * std::size_t(tx)] += px & 0xFF;
                    sums[3 * std::size_t(tx) + 1] += (px >> 8) & 0xFF;
                    sums[3 * std::size_t(tx) + 2] += (px >> 16) & 0xFF;
                }
                // Counts source pixels over all rows of the box, so it ends as rows times columns
                // and is never zero.
                counts[std::size_t(tx)] += x1 - x0;
            }
        }
        std::uint8_t* dst = out.pixels.data() + std::size_t(ty) * std::size_t(w) * 3;
        for (std::size_t i = 0; i < sums.size(); ++i) {
            const std::uint32_t n = std::uint32_t(counts[i / 3]);
            // Adding half the divisor rounds to nearest: a sum of 11 over 4 pixels gives 13 / 4 =
            // 3.
            dst[i] = std::uint8_t((sums[i] + n / 2) / n);
        }
    }
    return out;
}

std::optional<imglib::BgrPicture> readEntry(const std::string& file, const std::string& path,
                                            const FileStamp& stamp) {
    imglib::BgrPicture picture;
    imglib::TextChunks texts;
    if (imglib::decodePngWithText(file, 4 * ThumbCache::LargeSize, picture, texts) != 0)
        return std::nullopt;
    // The URI shows that the entry belongs to this path and the time that the file has not changed
    // since. The size is compared only when present, as other programs may omit it. Nanoseconds of
    // the stamp are not compared.
    if (!textMatches(texts, "Thumb::URI", fileUri(path), true) ||
        !mtimeMatches(texts, stamp.seconds) ||
        !textMatches(texts, "Thumb::Size", std::to_string(stamp.size), false))
        return std::nullopt;
    return picture;
}

std::string canonicalAsFarAsExists(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    // If the path cannot be resolved it is used as given, so callers always get something to
    // compare.
    return ec ? path : p.string();
}

} // namespace

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts as one, while folders and devices
    // give nothing.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{std::int64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec),
                     std::int64_t(st.st_mtim.tv_nsec)};
}

std::string sharedThumbnailFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative value is ignored like a missing one, since it would depend on the current folder.
    if (cache != nullptr && cache[0] == '/')
        return std::string(cache) + "/thumbnails";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/thumbnails";
    return {};
}

std::string fileUri(const std::string& absolutePath) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : absolutePath) {
        // Without the unsigned type, bytes from 0x80 up could be negative and index outside Hex. A
        // space becomes %20, and the two bytes of "é" in UTF-8 become %C3%A9.
        const auto c = static_cast<unsigned char>(ch);
        if (plainUriByte(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 15];
        }
    }
    return uri;
}

ThumbCache::ThumbCache(std::string folder) : folder_(std::move(folder)) {
    // A lone "/" is kept, as stripping it would leave the empty name that means a cache turned
    // off.
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
    if (!folder_.empty())
        canonical_ = canonicalAsFarAsExists(folder_);
}

bool ThumbCache::holds(const std::string& path) const {
    if (!enabled() || path.empty() || path[0] != '/')
        return false;
    // Only the parent folder is resolved, which finds paths that reach the cache through a linked
    // folder.
    const std::string parent = canonicalAsFarAsExists(path.substr(0, path.rfind('/') + 1));
    for (const std::string* root : {&folder_, &canonical_}) {
        // The added slash makes the comparison end at a whole folder name: "/c/thumbnails2/a.png"
        // is not inside "/c/thumbnails".
        const std::string inside = *root + "/";
        if (path.starts_with(inside) || (parent + "/").starts_with(inside))
            return false;
    }
    return true;
}

std::optional<imglib::BgrPicture> ThumbCache::find(const std::string& path,
                                                   const FileStamp& stamp) const {
    return readEntry(folder_ + "/large/" + md5Hex(fileUri(path)) + ".png", path, stamp);
}

bool ThumbCache::failedBefore(const std::string& path, const FileStamp& stamp) const {
    const std::string file = folder_ + FailFolder + "/" + md5Hex(fileUri(path)) + ".png";
    // The record must match the file's time like a thumbnail, so a file that has been modified
    // since is tried again.
    return readEntry(file, path, stamp).has_value();
}

void ThumbCache::store(const std::string& path, const FileStamp& stamp, int format,
                       const imaging::ThumbPicture& picture) const {
    const platform::BitmapInfoHeader& file = picture.fileHeader;
    // The size follows the file's own header, not the decoded picture, which may have been decoded
    // at a reduced size.
    const auto [w, h] = largeSize(file.biWidth, std::abs(file.biHeight));
    if (w < 1 || h < 1)
        return;
    const std::optional<imglib::BgrPicture> fitted = fitPicture(picture, w, h);
    if (!fitted)
        return;
    imglib::TextChunks texts = standardTexts(path, stamp);
    texts.emplace_back("Thumb::Image::Width", std::to_string(file.biWidth));
    texts.emplace_back("Thumb::Image::Height", std::to_string(std::abs(file.biHeight)));
    if (const std::string_view type = mimeType(format); !type.empty())
        texts.emplace_back("Thumb::Mimetype", type);
    std::vector<std::uint8_t> png;
    if (imglib::encodePngWithText(*fitted, texts, png) == 0)
        writeAtomically(folder_ + "/large", md5Hex(fileUri(path)) + ".png", png);
}

void ThumbCache::storeFailure(const std::string& path, const FileStamp& stamp) const {
    // A failure record needs no picture, only the texts; the single black pixel makes it a valid
    // PNG.
    const imglib::BgrPicture dot{1, 1, {0, 0, 0}};
    std::vector<std::uint8_t> png;
    if (imglib::encodePngWithText(dot, standardTexts(path, stamp), png) == 0)
        writeAtomically(folder_ + FailFolder, md5Hex(fileUri(path)) + ".png", png);
}

std::pair<int, int> ThumbCache::largeSize(int w, int h) {
    if (w < 1 || h < 1)
        return {0, 0};
    if (w <= LargeSize && h <= LargeSize)
        return {w, h};
    // The longer side becomes 256 and the other is rounded: 1000 x 333 gives 256 x 85. A strip of
    // 10000 x 10 would round to 0, so at least 1 is kept. The 64-bit product cannot overflow.
    if (w >= h)
        return {LargeSize, std::max(1, int((std::int64_t(h) * LargeSize + w / 2) / w))};
    return {std::max(1, int((std::int64_t(w) * LargeSize + h / 2) / h)), LargeSize};
}

} // namespace thumbs
