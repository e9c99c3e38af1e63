/*
 * Loads import plug-ins as shared objects and wraps their C entry points. PluginCache turns a file
 * name into a path and keeps the module that PluginModule::open returns, which it does just when
 * bind finds the required entry points. Decodes hand back memory handles wrapped in PluginBlock,
 * which reads and frees them through the module that made them, so a block must not outlive its
 * module. A stop request on the thread reaches a running decode through the progress callback.
 */
#include "imaging/PluginHost.h"

#include "folders/ImageFormats.h"
#include "imglib/ImgLib.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <algorithm>
#include <dlfcn.h>
#include <utility>

namespace imaging {

namespace {

template <typename Fn> bool symbol(void* library, const char* name, Fn& out) {
    // Written even when the name is not found, so an optional entry point ends up null and can be
    // tested later.
    out = reinterpret_cast<Fn>(dlsym(library, name));
    return out != nullptr;
}

// The file of that name in the folder as it is spelt there, compared ignoring case; empty when
// there is none or the folder cannot be read (it holds no plug-in we can use).
std::string fileIgnoringCase(const std::string& folder, const std::string& name) {
    const std::string wanted = lowerAscii(name);
    try {
        if (!platform::folderExists(folder))
            return {};
        // If several names differ only in case, the first one listed wins.
        for (const platform::DirEntry& d : platform::listFolder(folder)) {
            if (!d.isFolder && lowerAscii(d.name) == wanted)
                return folder + d.name;
        }
    } catch (const platform::PlatformError&) {
    }
    return {};
}

// The plug-ins' progress calls ask the thread's stop request, as the image library's decoders do.
std::int32_t stopAskedFromProgress(std::int32_t, std::int32_t, std::intptr_t) {
    // A nonzero answer asks the plug-in to give up the decode.
    return imglib::stopAsked() ? 1 : 0;
}

// A decode that was asked to stop fails for its cost, as a stopped library decode does, so that
// no cache records the file as bad.
std::int32_t unlessStopped(std::int32_t result) {
    // A decode that finished before it noticed the request keeps its PLUGIN_OK; a failure without
    // a stop request passes through unchanged.
    return result != PLUGIN_OK && imglib::stopAsked() ? PLUGIN_ERR_NO_MEMORY : result;
}

} // namespace

// The source is left empty, so just one block frees the handle.
PluginBlock::PluginBlock(PluginBlock&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), handle_(std::exchange(other.handle_, nullptr)) {
}

PluginBlock& PluginBlock::operator=(PluginBlock&& other) noexcept {
    // Without this test, moving a block onto itself would free its handle and lose it.
    if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// The span points into the plug-in's memory and must not be used after release or after the block
// is gone.
std::span<const std::uint8_t> PluginBlock::lock() const {
    if (handle_ == nullptr)
        return {};
    std::uint64_t bytes = 0;
    const void* data = owner_->lock_(handle_, &bytes);
    if (data == nullptr)
        return {};
    return {static_cast<const std::uint8_t*>(data), std::size_t(bytes)};
}

void PluginBlock::release() {
    if (handle_ != nullptr)
        owner_->free_(handle_);
    handle_ = nullptr;
    owner_ = nullptr;
}

std::unique_ptr<PluginModule> PluginModule::open(const std::string& path) {
    if (path.find('/') == std::string::npos)
        return nullptr; // never let the loader search its own paths
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a decode; RTLD_LOCAL
    // keeps the equally named exports of different plug-ins apart.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    // The module owns the library before bind runs, so a failed bind closes it through the
    // destructor.
    std::unique_ptr<PluginModule> module(new PluginModule(library));
    if (!module->bind())
        return nullptr;
    return module;
}

bool PluginModule::bind() {
    PluginApiVersionFn version = nullptr;
    // Checked before the other entry points are used, because their signatures belong to this
    // interface version.
    if (!symbol(library_, "PluginApiVersion", version) || version() != PLUGIN_API_VERSION)
        return false;
    // The lock and free functions are required as well: PluginBlock calls them without a null
    // test.
    const bool bound = symbol(library_, "GetPluginInfo", getPluginInfo_) &&
                       symbol(library_, "IsSupported", isSupported_) &&
                       symbol(library_, "GetPictureInfo", getPictureInfo_) &&
                       symbol(library_, "GetPicture", getPicture_) &&
                       symbol(library_, "PluginLockMemory", lock_) &&
                       symbol(library_, "PluginFreeMemory", free_);
    // The optional entry points of plug-ins that have them.
    GetPluginFlagsFn flags = nullptr;
    if (symbol(library_, "GetPluginFlags", flags))
        flags_ = flags();
    symbol(library_, "GetThumbnail", getThumbnail_);
    symbol(library_, "GetThumbnailCost", getThumbnailCost_);
    return bound;
}

PluginModule::~PluginModule() {
    // Unmaps the plug-in's code, after which the stored function pointers are dead.
    dlclose(library_);
}

std::int32_t PluginModule::getPluginInfo(std::int32_t infoNo, char* buffer,
                                         std::int32_t bytes) const {
    return getPluginInfo_(infoNo, buffer, bytes);
}

bool PluginModule::isSupported(const std::string& fileName,
                               std::span<const std::uint8_t> head) const {
    return isSupported_(fileName.c_str(), head.data(), std::uint32_t(head.size())) != 0;
}

std::int32_t PluginModule::getPictureInfo(const std::string& fileName,
                                          PluginPictureInfo& info) const {
    return getPictureInfo_(fileName.c_str(), 0, PLUGIN_INPUT_FILE, &info);
}

std::int32_t PluginModule::getPicture(const std::string& fileName, PluginBlock& description,
                                      PluginBlock& bits) const {
    // Preset to null, so a plug-in that fails without setting them yields empty blocks.
    PluginHandle d = nullptr;
    PluginHandle b = nullptr;
    const std::int32_t result = unlessStopped(
        getPicture_(fileName.c_str(), 0, PLUGIN_INPUT_FILE, &d, &b, stopAskedFromProgress, 0));
    // Whatever came back is ours to give back, even alongside a failure.
    description = PluginBlock(this, d);
    // Assigning also frees whatever the caller's block held before.
    bits = PluginBlock(this, b);
    return result;
}

std::int32_t PluginModule::getThumbnail(const std::string& fileName, int minWidth, int minHeight,
                                        PluginPictureInfo& info, PluginBlock& description,
                                        PluginBlock& bits) const {
    // Returns before touching info or the caller's blocks, which keep their old content.
    if (getThumbnail_ == nullptr)
        return PLUGIN_ERR_UNSUPPORTED;
    PluginHandle d = nullptr;
    PluginHandle b = nullptr;
    const std::int32_t result =
        unlessStopped(getThumbnail_(fileName.c_str(), 0, PLUGIN_INPUT_FILE, minWidth, minHeight,
                                    &info, &d, &b, stopAskedFromProgress, 0));
    description = PluginBlock(this, d);
    bits = PluginBlock(this, b);
    return result;
}

std::int32_t PluginModule::getThumbnailCost(const std::string& fileName, int minWidth,
                                            int minHeight, PluginPictureInfo& info,
                                            std::uint64_t& bytes) const {
    if (getThumbnailCost_ != nullptr)
        return getThumbnailCost_(fileName.c_str(), 0, PLUGIN_INPUT_FILE, minWidth, minHeight, &info,
                                 &bytes);
    const std::int32_t result = getPictureInfo(fileName, info);
    // Rows are padded to 4 bytes: a width of 101 gives 2424 bits, rounded up to 76 units of 32
    // bits, or 304 bytes. Negative sizes count as 0, and the 64-bit type keeps the product from
    // overflowing an int.
    const std::uint64_t rowBytes = (std::uint64_t(std::max(info.width, 0)) * 24 + 31) / 32 * 4;
    bytes = rowBytes * std::uint64_t(std::max(info.height, 0));
    // bytes is set even when the information call failed, so check the result before relying on
    // it.
    return result;
}

// The first folder holding the file decides: if that file fails to load, later folders are not
// tried. Failures are not remembered, so the next call tries again.
PluginModule* PluginCache::find(const std::vector<std::string>& folders,
                                const std::string& fileName) {
    std::string path;
    for (const std::string& folder : folders) {
        path = fileIgnoringCase(folder, fileName);
        if (!path.empty())
            break;
    }
    if (path.empty())
        return nullptr;
    if (auto it = loaded_.find(path); it != loaded_.end())
        return it->second.get();
    std::unique_ptr<PluginModule> module = PluginModule::open(path);
    if (!module)
        return nullptr;
    // The map owns the module by pointer and nothing here removes entries, so the returned pointer
    // stays valid as long as the cache does.
    return loaded_.emplace(path, std::move(module)).first->second.get();
}

} // namespace imaging
