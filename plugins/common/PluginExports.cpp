// The exported entry points of an import plug-in, shared by all of them; the format's own part
// comes from plugin::ThisFormat.
#define LUMICADE_PLUGIN_IMPLEMENTATION
#include "common/Plugin.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

struct PluginMemory {
    std::vector<std::uint8_t> bytes;
};

namespace plugin {

namespace {

// Files beyond this are not read into memory.
constexpr std::int64_t MaxInputBytes = std::int64_t(1) << 30;

// A descriptor closed at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Memory for a file's bytes that costs only the pages written: a hole of a sparse file stays
// unwritten and reads as zeros, so a file padded to a gigabyte costs what it really holds.
class Block {
public:
    Block() = default;
    ~Block() { release(); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    bool allocate(std::size_t bytes) {
        release();
        if (bytes == 0)
            return true;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        data_ = static_cast<std::uint8_t*>(p);
        size_ = bytes;
        return true;
    }
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void release() {
        if (data_ != nullptr)
            munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Reads [from, from + bytes) of the file into `to`; false on a read error or an early end.
bool readRange(int fd, std::int64_t from, std::uint8_t* to, std::size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = pread(fd, to, bytes, off_t(from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        from += n;
        bytes -= std::size_t(n);
    }
    return true;
}

// Reads the file's data from `start` on into the block, skipping its holes where the file system
// tells where they are.
bool readData(int fd, std::int64_t start, Block& block) {
    const std::int64_t end = start + std::int64_t(block.size());
    for (std::int64_t at = start; at < end;) {
        off_t data = lseek(fd, off_t(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            return true; // only a hole is left
        if (data < 0)
            data = off_t(at); // no hole information: everything is data
        if (data >= end)
            return true;
        off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0 || hole > end)
            hole = off_t(end);
        if (!readRange(fd, data, block.data() + (data - start), std::size_t(hole - data)))
            return false;
        at = hole;
    }
    return true;
}

// The input of a call: a view of the caller's memory, or the file's bytes from the offset on,
// no more than `limit` of them when that is not 0.
class Input {
public:
    std::int32_t open(const void* source, std::int64_t offsetOrLength, std::uint32_t flags,
                      std::size_t limit = 0) {
        if (source == nullptr || offsetOrLength < 0)
            return PLUGIN_ERR_ARGUMENT;
        if (flags == PLUGIN_INPUT_MEMORY) {
            bytes_ = {static_cast<const std::uint8_t*>(source), std::size_t(offsetOrLength)};
            total_ = bytes_.size;
            return PLUGIN_OK;
        }
        if (flags != PLUGIN_INPUT_FILE)
            return PLUGIN_ERR_ARGUMENT;
        return readFile(static_cast<const char*>(source), offsetOrLength, limit);
    }

    Bytes bytes() const { return bytes_; }
    // The memory reading the whole input from the offset on holds (of which bytes() may hold
    // only the first): the file's bytes, its holes left out.
    std::uint64_t total() const { return total_; }

private:
    std::int32_t readFile(const char* path, std::int64_t offset, std::size_t limit) {
        const Descriptor file(path);
        struct stat st {};
        if (file.get() < 0 || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return PLUGIN_ERR_READ;
        if (offset > st.st_size)
            return PLUGIN_ERR_CORRUPT;
        std::int64_t size = st.st_size - offset;
        total_ = std::uint64_t(std::min<std::int64_t>(size, std::int64_t(st.st_blocks) * 512));
        if (limit != 0)
            size = std::min(size, std::int64_t(limit));
        else if (size > MaxInputBytes)
            return PLUGIN_ERR_NO_MEMORY;
        if (!data_.allocate(std::size_t(size)))
            return PLUGIN_ERR_NO_MEMORY;
        if (!readData(file.get(), offset, data_))
            return PLUGIN_ERR_READ;
        bytes_ = {data_.data(), data_.size()};
        return PLUGIN_OK;
    }

    Block data_;
    Bytes bytes_;
    std::uint64_t total_ = 0;
};

// The most of a file a decode reads, from its head and information; 0 for all of it.
std::size_t decodeLimit(Bytes head, const PluginPictureInfo& info) {
    if (ThisFormat.neededBytes == nullptr || ThisFormat.infoBytes == 0)
        return 0;
    const std::uint64_t needed = ThisFormat.neededBytes(head, info);
    return needed <= std::uint64_t(MaxInputBytes) ? std::size_t(needed) : 0;
}

// The input of a decode: of a file, no more than the format says its picture needs, where it
// can tell from the head; a dense file far longer than its picture then costs what that needs.
std::int32_t openForDecode(Input& input, const void* source, std::int64_t offsetOrLength,
                           std::uint32_t flags) {
    std::size_t limit = 0;
    if (ThisFormat.neededBytes != nullptr && ThisFormat.infoBytes != 0 &&
        flags == PLUGIN_INPUT_FILE) {
        Input head;
        PluginPictureInfo info{};
        if (head.open(source, offsetOrLength, flags, ThisFormat.infoBytes) == PLUGIN_OK &&
            ThisFormat.info(head.bytes(), info) == PLUGIN_OK)
            limit = decodeLimit(head.bytes(), info);
    }
    return input.open(source, offsetOrLength, flags, limit);
}

const char* infoText(std::int32_t infoNo) {
    switch (infoNo) {
    case PLUGIN_INFO_INTERFACE:
        return PLUGIN_INTERFACE_ID;
    case PLUGIN_INFO_NAME:
        return ThisFormat.description;
    case PLUGIN_INFO_PATTERNS:
        return ThisFormat.patterns;
    case PLUGIN_INFO_FORMAT:
        return ThisFormat.formatName;
    default:
        return nullptr;
    }
}

bool sameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
    });
}

// Whether the extension of the file name is one of the patterns' ("*.pbm;*.pgm"), in any case.
bool namedByPattern(std::string_view name) {
    name.remove_prefix(name.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = name.substr(dot);
    std::string_view patterns = ThisFormat.patterns;
    while (!patterns.empty()) {
        const std::size_t end = std::min(patterns.find(';'), patterns.size());
        const std::string_view pattern = patterns.substr(0, end);
        if (pattern.size() > 1 && pattern[0] == '*' && sameLetters(pattern.substr(1), extension))
            return true;
        patterns.remove_prefix(std::min(end + 1, patterns.size()));
    }
    return false;
}

PluginHandle newHandle(std::vector<std::uint8_t>&& bytes) {
    return new (std::nothrow) PluginMemory{std::move(bytes)};
}

// The picture's two blocks as handles for the caller.
std::int32_t handOver(Picture& picture, PluginHandle* description, PluginHandle* bits) {
    PluginHandle d = newHandle(std::move(picture.description()));
    PluginHandle b = newHandle(std::move(picture.bits()));
    if (d == nullptr || b == nullptr) {
        delete d;
        delete b;
        return PLUGIN_ERR_NO_MEMORY;
    }
    *description = d;
    *bits = b;
    return PLUGIN_OK;
}

// A thumbnail where the format makes one, else the information and the whole picture.
std::int32_t thumbnailOf(Bytes in, int minWidth, int minHeight, PluginPictureInfo& info,
                         Picture& picture, Progress& progress) {
    if (ThisFormat.thumbnail != nullptr)
        return ThisFormat.thumbnail(in, minWidth, minHeight, info, picture, progress);
    if (const std::int32_t r = ThisFormat.info(in, info); r != PLUGIN_OK)
        return r;
    return ThisFormat.decode(in, picture, progress);
}

// What the thumbnail call holds beside the file's bytes when the format does not say: the
// library's decoded picture, the whole 24-bit bitmap made of it and the copy reduceFor makes.
std::uint64_t wholePictureCost(const PluginPictureInfo& info, int minWidth, int minHeight) {
    const std::int64_t w = info.width, h = info.height;
    const int k = reductionFactor(w, h, minWidth, minHeight);
    const std::uint64_t reduced = dibStride((w + k - 1) / k, 24) * std::uint64_t((h + k - 1) / k);
    return 2 * dibStride(w, 24) * std::uint64_t(h) + (k > 1 ? reduced : 0);
}

} // namespace

} // namespace plugin

extern "C" {

int32_t PluginApiVersion(void) {
    return PLUGIN_API_VERSION;
}

int32_t GetPluginInfo(int32_t infoNo, char* buffer, int32_t bufferBytes) {
    const char* text = plugin::infoText(infoNo);
    if (text == nullptr || buffer == nullptr || bufferBytes <= 0)
        return 0;
    const std::size_t n = std::min(std::strlen(text), std::size_t(bufferBytes - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return int32_t(n);
}

int32_t IsSupported(const char* fileName, const uint8_t* head, uint32_t headBytes) {
    if (plugin::ThisFormat.nameRequired && fileName != nullptr && !plugin::namedByPattern(fileName))
        return 0;
    return head != nullptr && plugin::ThisFormat.supported(head, headBytes) ? 1 : 0;
}

int32_t GetPictureInfo(const void* source, int64_t offsetOrLength, uint32_t flags,
                       PluginPictureInfo* info) {
    if (info == nullptr)
        return PLUGIN_ERR_ARGUMENT;
    plugin::Input input;
    if (const int32_t r = input.open(source, offsetOrLength, flags, plugin::ThisFormat.infoBytes);
        r != PLUGIN_OK)
        return r;
    return plugin::ThisFormat.info(input.bytes(), *info);
}

int32_t GetPicture(const void* source, int64_t offsetOrLength, uint32_t flags,
                   PluginHandle* description, PluginHandle* bits, PluginProgress progress,
                   intptr_t userData) {
    if (description == nullptr || bits == nullptr)
        return PLUGIN_ERR_ARGUMENT;
    *description = nullptr;
    *bits = nullptr;
    plugin::Input input;
    if (const int32_t r = plugin::openForDecode(input, source, offsetOrLength, flags);
        r != PLUGIN_OK)
        return r;
    plugin::Picture picture;
    plugin::Progress rows(progress, userData);
    try {
        if (const int32_t r = plugin::ThisFormat.decode(input.bytes(), picture, rows);
            r != PLUGIN_OK)
            return r;
    } catch (const std::bad_alloc&) {
        return PLUGIN_ERR_NO_MEMORY;
    }
    return plugin::handOver(picture, description, bits);
}

uint32_t GetPluginFlags(void) {
    return plugin::ThisFormat.flags;
}

int32_t GetThumbnail(const void* source, int64_t offsetOrLength, uint32_t flags, int32_t minWidth,
                     int32_t minHeight, PluginPictureInfo* info, PluginHandle* description,
                     PluginHandle* bits, PluginProgress progress, intptr_t userData) {
    if (info == nullptr || description == nullptr || bits == nullptr || minWidth < 0 ||
        minHeight < 0)
        return PLUGIN_ERR_ARGUMENT;
    *description = nullptr;
    *bits = nullptr;
    plugin::Input input;
    if (const int32_t r = plugin::openForDecode(input, source, offsetOrLength, flags);
        r != PLUGIN_OK)
        return r;
    plugin::Picture picture;
    plugin::Progress rows(progress, userData);
    try {
        if (const int32_t r =
                plugin::thumbnailOf(input.bytes(), minWidth, minHeight, *info, picture, rows);
            r != PLUGIN_OK)
            return r;
        // A format's own thumbnail path reports no rows: the stage after it asks once.
        if (!rows.rows(info->height, info->height))
            return PLUGIN_ERR_ABORTED;
        // A whole picture is handed over no larger than the thumbnail needs.
        plugin::reduceFor(picture, minWidth, minHeight);
    } catch (const std::bad_alloc&) {
        return PLUGIN_ERR_NO_MEMORY;
    }
    return plugin::handOver(picture, description, bits);
}

int32_t GetThumbnailCost(const void* source, int64_t offsetOrLength, uint32_t flags,
                         int32_t minWidth, int32_t minHeight, PluginPictureInfo* info,
                         uint64_t* bytes) {
    if (info == nullptr || bytes == nullptr || minWidth < 0 || minHeight < 0)
        return PLUGIN_ERR_ARGUMENT;
    plugin::Input input;
    if (const int32_t r = input.open(source, offsetOrLength, flags, plugin::ThisFormat.infoBytes);
        r != PLUGIN_OK)
        return r;
    if (const int32_t r = plugin::ThisFormat.info(input.bytes(), *info); r != PLUGIN_OK)
        return r;
    const auto cost = plugin::ThisFormat.thumbnailCost;
    const std::size_t limit = plugin::decodeLimit(input.bytes(), *info);
    const std::uint64_t read =
        limit != 0 ? std::min<std::uint64_t>(input.total(), limit) : input.total();
    *bytes = read + (cost != nullptr ? cost(input.bytes(), *info, minWidth, minHeight)
                                     : plugin::wholePictureCost(*info, minWidth, minHeight));
    return PLUGIN_OK;
}

void* PluginLockMemory(PluginHandle handle, uint64_t* bytes) {
    if (handle == nullptr) {
        if (bytes != nullptr)
            *bytes = 0;
        return nullptr;
    }
    if (bytes != nullptr)
        *bytes = handle->bytes.size();
    return handle->bytes.data();
}

void PluginFreeMemory(PluginHandle handle) {
    delete handle;
}

} // extern "C"
