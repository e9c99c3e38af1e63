#pragma once
// The JPEG preview a camera writes into its raw files, decoded at the smallest of libjpeg's
// scales (1/8 to 1/1) that still gives the size asked for.
#include "common/Picture.h"

namespace plugin {

// PLUGIN_OK with pic holding the preview as 24-bit rows, or a PLUGIN_ERR_ value.
std::int32_t decodeJpegPreview(Bytes jpeg, int minWidth, int minHeight, Picture& pic);

// The size of the preview as the file says, without decoding it; false when it does not read.
bool jpegPreviewSize(Bytes jpeg, int& width, int& height);

} // namespace plugin
