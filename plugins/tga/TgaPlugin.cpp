// "ifTGA.spi": the TGA import plug-in.
#define LUMICADE_PLUGIN_IMPLEMENTATION
#include "PluginApi.h"
#include "tga/TgaDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

struct PluginMemory {
    std::vector<std::uint8_t> bytes;
};

namespace {

// Largest file read whole: the biggest picture accepted, stored without any compression gain.
constexpr std::uint64_t MaxInputBytes = std::uint64_t(1) << 30;
// What GetPictureInfo needs: header, identification and the largest colour map.
constexpr std::uint64_t MaxHeaderBytes = tga::HeaderBytes + 255 + 65535 * 4;

std::int32_t resultOf(tga::Status s) {
    switch (s) {
    case tga::Status::Ok:
        return PLUGIN_OK;
    case tga::Status::NotTga:
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    case tga::Status::Unsupported:
        return PLUGIN_ERR_UNSUPPORTED;
    case tga::Status::Corrupt:
        return PLUGIN_ERR_CORRUPT;
    case tga::Status::TooLarge:
        return PLUGIN_ERR_NO_MEMORY;
    case tga::Status::Aborted:
        return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_ERR_CORRUPT;
}

class File {
public:
    explicit File(const char* path) : f_(std::fopen(path, "rb")) {}
    ~File() {
        if (f_)
            std::fclose(f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return f_; }

private:
    std::FILE* f_;
};

// The bytes of the input: up to `limit` bytes of the file from its offset, or the caller's
// memory. A larger file than `limit` is an error only when the whole file is wanted.
struct Input {
    std::vector<std::uint8_t> owned;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

std::int32_t readFileInput(const char* path, std::int64_t offset, std::uint64_t limit, bool whole,
                           Input& in) {
    File file(path);
    struct stat st {};
    if (!file.get() || fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return PLUGIN_ERR_READ;
    const std::uint64_t size = std::uint64_t(st.st_size);
    if (offset < 0 || std::uint64_t(offset) > size)
        return PLUGIN_ERR_READ;
    std::uint64_t wanted = size - std::uint64_t(offset);
    if (wanted > limit) {
        if (whole)
            return PLUGIN_ERR_NO_MEMORY;
        wanted = limit;
    }
    in.owned.resize(std::size_t(wanted));
    if (fseeko(file.get(), off_t(offset), SEEK_SET) != 0 ||
        std::fread(in.owned.data(), 1, in.owned.size(), file.get()) != in.owned.size())
        return PLUGIN_ERR_READ;
    in.data = in.owned.data();
    in.size = in.owned.size();
    return PLUGIN_OK;
}

std::int32_t readInput(const void* source, std::int64_t offsetOrLength, std::uint32_t flags,
                       std::uint64_t limit, bool whole, Input& in) {
    if (source == nullptr)
        return PLUGIN_ERR_ARGUMENT;
    if (flags == PLUGIN_INPUT_FILE)
        return readFileInput(static_cast<const char*>(source), offsetOrLength, limit, whole, in);
    if (flags != PLUGIN_INPUT_MEMORY || offsetOrLength < 0)
        return PLUGIN_ERR_ARGUMENT;
    in.data = static_cast<const std::uint8_t*>(source);
    in.size = std::size_t(offsetOrLength);
    return PLUGIN_OK;
}

PluginHandle wrap(std::vector<std::uint8_t>&& bytes) {
    return new PluginMemory{std::move(bytes)};
}

bool hasTgaExtension(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || file.size() - dot != 4)
        return false;
    const char* ext = file.data() + dot + 1;
    return (ext[0] | 0x20) == 't' && (ext[1] | 0x20) == 'g' && (ext[2] | 0x20) == 'a';
}

} // namespace

extern "C" {

std::int32_t PluginApiVersion(void) {
    return PLUGIN_API_VERSION;
}

std::int32_t GetPluginInfo(std::int32_t infoNo, char* buffer, std::int32_t bufferBytes) {
    static constexpr const char* texts[] = {PLUGIN_INTERFACE_ID, "TGA import plug-in", "*.tga",
                                            "TGA"};
    if (buffer == nullptr || bufferBytes <= 0 || infoNo < 0 || infoNo > 3)
        return 0;
    const std::size_t n = std::min(std::strlen(texts[infoNo]), std::size_t(bufferBytes - 1));
    std::memcpy(buffer, texts[infoNo], n);
    buffer[n] = '\0';
    return std::int32_t(n);
}

std::int32_t IsSupported(const char* fileName, const std::uint8_t* head, std::uint32_t headBytes) {
    if (fileName != nullptr && !hasTgaExtension(fileName))
        return 0;
    tga::Header h;
    return tga::readHeader(head, headBytes, h) == tga::Status::Ok ? 1 : 0;
}

std::int32_t GetPictureInfo(const void* source, std::int64_t offsetOrLength, std::uint32_t flags,
                            PluginPictureInfo* info) {
    if (info == nullptr)
        return PLUGIN_ERR_ARGUMENT;
    try {
        Input in;
        if (const std::int32_t r =
                readInput(source, offsetOrLength, flags, MaxHeaderBytes, false, in);
            r != PLUGIN_OK)
            return r;
        tga::Header h;
        if (const tga::Status s = tga::readHeader(in.data, in.size, h); s != tga::Status::Ok)
            return resultOf(s);
        if (tga::pixelOffset(h) > in.size)
            return PLUGIN_ERR_CORRUPT;
        *info = PluginPictureInfo{
            h.xOrigin, h.yOrigin, h.width, h.height, 0, 0, std::uint16_t(h.outputBits()), 0};
        return PLUGIN_OK;
    } catch (const std::bad_alloc&) {
        return PLUGIN_ERR_NO_MEMORY;
    }
}

std::int32_t GetPicture(const void* source, std::int64_t offsetOrLength, std::uint32_t flags,
                        PluginHandle* description, PluginHandle* bits, PluginProgress progress,
                        std::intptr_t userData) {
    if (description == nullptr || bits == nullptr)
        return PLUGIN_ERR_ARGUMENT;
    *description = nullptr;
    *bits = nullptr;
    try {
        Input in;
        if (const std::int32_t r =
                readInput(source, offsetOrLength, flags, MaxInputBytes, true, in);
            r != PLUGIN_OK)
            return r;
        tga::Progress report;
        if (progress)
            report = [&](int done, int total) { return progress(done, total, userData) == 0; };
        tga::Picture picture;
        if (const tga::Status s = tga::decode(in.data, in.size, picture, report);
            s != tga::Status::Ok)
            return resultOf(s);
        PluginHandle d = wrap(std::move(picture.description));
        try {
            *bits = wrap(std::move(picture.bits));
        } catch (...) {
            delete d;
            throw;
        }
        *description = d;
        return PLUGIN_OK;
    } catch (const std::bad_alloc&) {
        return PLUGIN_ERR_NO_MEMORY;
    }
}

void* PluginLockMemory(PluginHandle handle, std::uint64_t* bytes) {
    if (bytes != nullptr)
        *bytes = handle ? handle->bytes.size() : 0;
    return handle ? handle->bytes.data() : nullptr;
}

void PluginFreeMemory(PluginHandle handle) {
    delete handle;
}

} // extern "C"
