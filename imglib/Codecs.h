#pragma once
// The format codecs behind the library's calls. Each decoder fills a packed bitmap or returns a
// failure value; each encoder fills a byte string in the format's file layout.
#include "imglib/PackedDib.h"

#include <cstdint>
#include <string>
#include <vector>

namespace imglib::detail {

using Bytes = std::vector<std::uint8_t>;

// Whether the thread's StopWhen asks the decode under way to end.
bool stopAsked();

// minWidth/minHeight 0 decode at full size; otherwise the smallest DCT scale reaching them.
Status decodeJpeg(const std::string& path, const Limits& limits, int minWidth, int minHeight,
                  PackedDib& out);
// The same decode into the caller's block (Library::JPGtoBlock).
Status decodeJpegInto(const std::string& path, const Limits& limits, const PixelPlace& place,
                      platform::BitmapInfo& description);
Status decodePng(const std::string& path, const Limits& limits, PackedDib& out);
Status decodeGif(const std::string& path, const Limits& limits, PackedDib& out);
Status decodeBmp(const std::string& path, const Limits& limits, PackedDib& out);

// decoderBytes (if given): what a decode of the file, reduced as decodeJpeg reduces it for
// minWidth/minHeight, holds beside its picture.
Status jpegHeader(const std::string& path, platform::BitmapInfo& out,
                  std::size_t* decoderBytes = nullptr, int minWidth = 0, int minHeight = 0);
Status pngHeader(const std::string& path, platform::BitmapInfo& out);
Status gifHeader(const std::string& path, platform::BitmapInfo& out);
Status bmpHeader(const std::string& path, platform::BitmapInfo& out);

Status encodeJpeg(const PackedDib& dib, int quality, bool progressive, Bytes& out);
Status encodePng(const PackedDib& dib, bool interlace, Bytes& out);
// Needs a palette image (1, 4 or 8 bits).
Status encodeGif(const PackedDib& dib, bool interlace, Bytes& out);

// An 8-bit copy with 256 colour entries: palette images keep their colours, 24-bit images are
// quantised.
Status reduceTo8Bit(const PackedDib& in, const Limits& limits, PackedDib& out);

// The information header a decoder would give, without the pixels; the colours are left alone.
void describe(std::int32_t width, std::int32_t height, int bitCount, platform::BitmapInfo& out);

} // namespace imglib::detail
