#pragma once
// Loading an image into slot 0 and the pixel buffer: by file name (decoder from the extension)
// or by image-list entry (decoder from its format), through the bitmap reader, the image library
// or an import plug-in. Inputs and outputs are the load globals (ImagingState::Load); the
// loaders show no message.
#include "imaging/ImagingState.h"
#include "imaging/PluginHost.h"
#include "imglib/ImgLib.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct App;

namespace imaging {

// The plug-in file LOADBYNAME uses for an extension-table position; empty for the built-in
// formats and outside the table.
std::string_view pluginForPosition(int position);

// LOADBYNAME: loads Load.SourceFileName with the decoder of its extension (compared in lower
// case, from the first "." of the file name); the colour reduction flag routes bitmap files
// through the library and reduces every format to 8 bits per pixel (plug-in formats through the
// work file "WK@IN_F1.BMP"; a failure writing it throws platform::PlatformError for the error
// handler).
void LOADBYNAME(App& app);

// LOADBYREC: loads Load.SourceFileName with the decoder of the format of ImageList entry
// Load.CurrentEntry; never reduces colours. For thumbnails (purpose 0) with Loader.ThumbMinWidth
// or ThumbMinHeight set, library formats go through decodeForThumbnail and plug-ins that make
// thumbnails through pluginThumbnail, then ADOPTTHUMB.
void LOADBYREC(App& app);

// Starts decoding the JPEG `path` ahead (Loader.Ahead) for a load to come, into the pixel
// buffer's large block (slot 0's bitmap holds its picture once drawn), else into the spare
// block; pictures of more than maxBytes are not decoded ahead.
void DECODEAHEAD(ImagingState& st, const std::string& path, std::size_t maxBytes);

// DIBCHECK: false, with the load failure flag set, for 0 and the library's failure values.
bool DIBCHECK(LoadGlobals& load, std::uint32_t result);

// DIBIMPORT: a description (header, colour table) and its pixel rows into slot 0 and the
// pixel buffer; the header alone for the header-only purpose. A description that does not fit
// its blocks or cannot be shown sets the load failure flag and answers false.
bool DIBIMPORT(ImagingState& st, std::span<const std::uint8_t> description,
               std::span<const std::uint8_t> pixels);

// LIBIMPORT: imports a valid library handle (reduced to 8 bits while the colour reduction flag
// is set) and deletes it.
void LIBIMPORT(ImagingState& st, imglib::Handle h);

// Results of one plug-in call sequence.
struct PluginCall {
    std::int32_t infoResult = -1;    // GetPictureInfo
    std::int32_t pictureResult = -1; // GetPicture; -1 when it was not called
    PluginBlock description;
    PluginBlock bits;
    // For the header-only purpose, from the information of a plug-in whose information
    // describes its pictures; GetPicture is then not called.
    std::optional<platform::BitmapInfoHeader> described;
};

// The call sequence on Load.SourceFileName: GetPluginInfo, GetPictureInfo, then GetPicture when
// that succeeded (for the header-only purpose not when the information describes the picture).
// A missing or unloadable plug-in gives failing results.
PluginCall runPlugin(App& app, std::string_view pluginFile);

// SPIPOST: checks the results, imports the plug-in's picture and gives its handles back.
void SPIPOST(ImagingState& st, PluginCall& call);

// DEFPALETTE: images without a colour table get the system colour table; slot 0's logical
// palette follows slot 0's colour table.
void DEFPALETTE(ImagingState& st);

} // namespace imaging
