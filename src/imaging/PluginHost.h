#pragma once
// Import plug-ins seen from the program: shared objects of the program folder, opened by full
// path, with the memory handles they give out.
#include "plugins/PluginApi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace imaging {

class PluginModule;

// A memory handle a plug-in gave us; handed back to that plug-in when this goes.
class PluginBlock {
public:
    PluginBlock() = default;
    PluginBlock(const PluginModule* owner, PluginHandle handle) : owner_(owner), handle_(handle) {}
    ~PluginBlock() { release(); }
    PluginBlock(PluginBlock&& other) noexcept;
    PluginBlock& operator=(PluginBlock&& other) noexcept;
    PluginBlock(const PluginBlock&) = delete;
    PluginBlock& operator=(const PluginBlock&) = delete;

    // The handle's bytes as the plug-in reports them; empty for no handle.
    std::span<const std::uint8_t> lock() const;
    void release();
    explicit operator bool() const { return handle_ != nullptr; }

private:
    const PluginModule* owner_ = nullptr;
    PluginHandle handle_ = nullptr;
};

class PluginModule {
public:
    // Loads the shared object at `path`; nothing when it cannot be loaded, lacks an entry point
    // or speaks another interface version.
    static std::unique_ptr<PluginModule> open(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    std::int32_t getPluginInfo(std::int32_t infoNo, char* buffer, std::int32_t bytes) const;
    bool isSupported(const std::string& fileName, std::span<const std::uint8_t> head) const;
    // The picture of a file, read from its start.
    std::int32_t getPictureInfo(const std::string& fileName, PluginPictureInfo& info) const;
    // On 0, description and bits hold the plug-in's two handles. The decodes of both calls stop
    // when the thread's imglib::StopWhen asks, ending with PLUGIN_ERR_NO_MEMORY.
    std::int32_t getPicture(const std::string& fileName, PluginBlock& description,
                            PluginBlock& bits) const;

    // PLUGIN_FLAG_ bits; 0 for a plug-in that tells none.
    std::uint32_t flags() const { return flags_; }
    bool threadSafe() const { return (flags_ & PLUGIN_FLAG_THREAD_SAFE) != 0; }
    // Whether the plug-in makes thumbnails of its own (GetThumbnail).
    bool makesThumbnails() const { return getThumbnail_ != nullptr; }
    // A picture of at least minWidth x minHeight for a thumbnail; info describes the whole one.
    std::int32_t getThumbnail(const std::string& fileName, int minWidth, int minHeight,
                              PluginPictureInfo& info, PluginBlock& description,
                              PluginBlock& bits) const;
    // The picture's information and the memory getThumbnail holds for it; without the plug-in's
    // own count, the whole picture's 24-bit size.
    std::int32_t getThumbnailCost(const std::string& fileName, int minWidth, int minHeight,
                                  PluginPictureInfo& info, std::uint64_t& bytes) const;

private:
    friend class PluginBlock;
    explicit PluginModule(void* library) : library_(library) {}
    bool bind();

    void* library_;
    GetPluginInfoFn getPluginInfo_ = nullptr;
    IsSupportedFn isSupported_ = nullptr;
    GetPictureInfoFn getPictureInfo_ = nullptr;
    GetPictureFn getPicture_ = nullptr;
    PluginLockMemoryFn lock_ = nullptr;
    PluginFreeMemoryFn free_ = nullptr;
    GetThumbnailFn getThumbnail_ = nullptr;         // optional
    GetThumbnailCostFn getThumbnailCost_ = nullptr; // optional
    std::uint32_t flags_ = 0;
};

// Plug-ins stay loaded for the run once opened, by full path.
class PluginCache {
public:
    // The plug-in file `fileName`, found ignoring case in the first of the folders (each ending
    // with "/") that holds it; null when there is no such file or it cannot be loaded.
    PluginModule* find(const std::vector<std::string>& folders, const std::string& fileName);

private:
    std::map<std::string, std::unique_ptr<PluginModule>> loaded_;
};

} // namespace imaging
