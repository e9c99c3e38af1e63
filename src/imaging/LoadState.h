#pragma once
// What the load dispatch keeps for the run: the image library, the plug-ins opened so far, and
// the buffers of the plug-in call sequence.
#include "imaging/PluginHost.h"
#include "imglib/ImgLib.h"
#include "plugins/PluginApi.h"

#include <string>

namespace imaging {

struct LoadState {
    imglib::Library ImageLibrary;
    PluginCache Plugins;
    std::string PluginInfo = std::string(256, ' '); // re-created before each plug-in load
    PluginPictureInfo PictureInfo{};
};

} // namespace imaging
