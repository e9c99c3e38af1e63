#pragma once
// What the load dispatch keeps for the run: the image library, the plug-ins opened so far, and
// the buffers of the plug-in call sequence.
#include "imaging/LoadAhead.h"
#include "imaging/PluginHost.h"
#include "imglib/ImgLib.h"
#include "plugins/PluginApi.h"

#include <memory>
#include <optional>
#include <string>

namespace imaging {

struct LoadState {
    imglib::Library ImageLibrary;
    PluginCache Plugins;
    std::string PluginInfo = std::string(256, ' '); // re-created before each plug-in load
    PluginPictureInfo PictureInfo{};

    // Thumbnail loads (purpose 0) of library formats decode a reduced picture of at least this
    // size where the decoder can; 0 x 0 decodes whole.
    int ThumbMinWidth = 0;
    int ThumbMinHeight = 0;
    // JPEG pictures decoded on a thread of their own before they are loaded; a load of the same
    // unchanged file takes the result instead of decoding.
    std::unique_ptr<LoadAhead> Ahead = std::make_unique<LoadAhead>(ImageLibrary.limits());
    // The file's own header after a thumbnail load that gave a reduced picture, which the
    // image-list entry takes instead of slot 0's.
    std::optional<platform::BitmapInfoHeader> ThumbFileHeader;
};

} // namespace imaging
