#pragma once
// Pictures decoded for thumbnail pages, as plain data that any thread can make: reduced where
// the format's decoder can (JPEG DCT scaling), with the file's own information header beside
// them. The load dispatch and the page's decode-ahead adopt them into slot 0 the same way.
#include "imaging/ImagingState.h"
#include "imaging/PluginHost.h"
#include "imglib/ImgLib.h"
#include "imglib/PngText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imaging {

struct ThumbPicture {
    std::uint32_t status = imglib::ErrOpen;  // 0 decoded, else the library's failure value
    bool abandoned = false;                  // given up before decoding: no result at all
    bool reduced = false;                    // smaller than the file's own picture
    std::vector<std::uint8_t> description;   // information header and colour table
    std::vector<std::uint8_t> pixels;        // bottom-up rows as the description lays them out
    platform::BitmapInfoHeader fileHeader{}; // of the file: size, bit count, resolutions
};

// Asked once the memory of the decode is known (the picture and what the decoder holds beside
// it while it runs) and before any of it is taken: false abandons the decode.
using Admit = std::function<bool(std::size_t bytes)>;

// The library decodes a picture of this header whole (its sides and pixel count within limits).
bool withinLimits(const platform::BitmapInfoHeader& header, const imglib::Limits& limits);

// Decodes a file of a library format (ImageFormat 2 JPEG, 3 PNG, 4 GIF) at the smallest reduced
// scale that still gives at least minWidth x minHeight, or whole. Fails where the full decode
// fails, with its failure value, but for a JPEG beyond the pixel limit whose reduced picture
// keeps to it (its sides within the side limit): that one gets its reduced picture. Calls only
// the library: safe on any thread.
ThumbPicture decodeForThumbnail(imglib::Library& lib, const std::string& path, int format,
                                int minWidth, int minHeight, const Admit& admit = {});

// The description a plug-in's picture information stands for, for plug-ins whose information
// describes their pictures (PLUGIN_FLAG_INFO_DESCRIBES): 24 bits, no colour table.
platform::BitmapInfoHeader headerFromInfo(const PluginPictureInfo& info);

// Decodes a file for a thumbnail of at least minWidth x minHeight through a plug-in that makes
// thumbnails (what the file holds, or a reduced decode); the file header is the whole picture's.
// The admission is asked before the decode for the memory the plug-in says the decode holds. Safe
// on any thread for a thread-safe plug-in.
ThumbPicture pluginThumbnail(const PluginModule& plugin, const std::string& path, int minWidth,
                             int minHeight, const Admit& admit = {});

// A reduced picture given as blue, green, red rows top-down (a cached thumbnail), for a file
// whose own header is fileHeader.
ThumbPicture thumbFromBgr(const imglib::BgrPicture& picture,
                          const platform::BitmapInfoHeader& fileHeader);

// ADOPTTHUMB: takes a thumbnail picture into slot 0 and the pixel buffer through DIBIMPORT,
// then DEFPALETTE, as LOADBYREC does for a library decode; sets the load failure flag for a
// failed one. Loader.ThumbFileHeader keeps the file's header when the picture is reduced.
void ADOPTTHUMB(ImagingState& st, const ThumbPicture& picture);

} // namespace imaging
