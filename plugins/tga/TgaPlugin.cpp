// "ifTGA.spi": the TGA import plug-in.
#include "common/Plugin.h"
#include "tga/TgaDecoder.h"

namespace plugin {

namespace {

bool supported(const std::uint8_t* head, std::size_t bytes) {
    tga::Header h;
    return tga::readHeader({head, bytes}, h) == PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    tga::Header h;
    if (const std::int32_t r = tga::readHeader(in, h); r != PLUGIN_OK)
        return r;
    if (tga::pixelOffset(h) > in.size)
        return PLUGIN_ERR_CORRUPT;
    describe(out, h.width, h.height, h.outputBits());
    out.left = h.xOrigin;
    out.top = h.yOrigin;
    return PLUGIN_OK;
}

} // namespace

// A TGA header has no signature, so the extension must agree as well.
const Format ThisFormat = {
    .description = "TGA import plug-in",
    .patterns = "*.tga",
    .formatName = "TGA",
    .supported = supported,
    .info = info,
    .decode = tga::decode,
    .infoBytes = tga::MaxInfoBytes,
    .nameRequired = true,
};

} // namespace plugin
