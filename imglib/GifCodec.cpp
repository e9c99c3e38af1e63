// GIF through giflib, which reports failures by result codes.
#include "imglib/Codecs.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>

namespace imglib::detail {
namespace {

int readFromFile(GifFileType* gif, GifByteType* buffer, int length) {
    return int(std::fread(buffer, 1, std::size_t(length), static_cast<std::FILE*>(gif->UserData)));
}

class GifReader {
public:
    explicit GifReader(std::FILE* file) {
        int error = 0;
        gif_ = DGifOpen(file, readFromFile, &error);
    }
    ~GifReader() {
        int error = 0;
        if (gif_)
            DGifCloseFile(gif_, &error);
    }
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;
    GifFileType* get() const { return gif_; }

private:
    GifFileType* gif_ = nullptr;
};

void copyColourMap(const ColorMapObject* map, platform::RgbQuad* table) {
    if (!map) {
        for (int i = 0; i < 256; ++i)
            table[i] = platform::RgbQuad{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        return;
    }
    const int count = std::min(map->ColorCount, 256);
    for (int i = 0; i < count; ++i)
        table[i] =
            platform::RgbQuad{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
}

bool skipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* data = nullptr;
    if (DGifGetExtension(gif, &code, &data) == GIF_ERROR)
        return false;
    while (data)
        if (DGifGetExtensionNext(gif, &data) == GIF_ERROR)
            return false;
    return true;
}

// Moves to the first image descriptor and reads it.
bool findFirstImage(GifFileType* gif) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE || !skipExtension(gif))
            return false;
    }
}

// Rows of the frame in the order the file holds them.
std::vector<int> frameRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    const int start[] = {0, 4, 2, 1};
    const int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
    return order;
}

// The frame's last pixel. With it giflib also reads past the data to the block end, which many
// writers leave out or follow with stray bytes: the result of the call is not looked at, since
// the pixel is in place before giflib looks further. A last code that is missing leaves the
// pixel in the background colour.
void readLastPixel(GifFileType* gif, GifPixelType& pixel) {
    pixel = GifPixelType(gif->SBackGroundColor);
    DGifGetLine(gif, &pixel, 1);
}

// Where the frame goes on one axis of the canvas: at its offset while that lies on the logical
// screen (the canvas then grows to take in what overhangs), else at 0. An offset past the
// screen's edge would only grow the canvas by empty space: a file of a few bytes could ask for a
// canvas of many megapixels that way.
int framePlace(int offset, int screenSide) {
    return offset < screenSide ? offset : 0;
}

Status readFrame(GifFileType* gif, PackedDib& dib, int left, int top) {
    const GifImageDesc& frame = gif->Image;
    const std::size_t width = static_cast<std::size_t>(frame.Width);
    std::vector<GifPixelType> line(width);
    const std::vector<int> order = frameRowOrder(frame.Height, frame.Interlace);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool last = i + 1 == order.size();
        // giflib reads a whole row for a length of 0: a last row of one pixel has no first part
        const int first = last ? frame.Width - 1 : frame.Width;
        if (stopAsked() || (first > 0 && DGifGetLine(gif, line.data(), first) == GIF_ERROR))
            return ErrBadData;
        if (last)
            readLastPixel(gif, line[width - 1]);
        std::memcpy(dib.rowFromTop(top + order[i]) + left, line.data(), width);
    }
    return 0;
}

int writeToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

class GifWriter {
public:
    explicit GifWriter(Bytes& out) {
        int error = 0;
        gif_ = EGifOpen(&out, writeToBytes, &error);
    }
    ~GifWriter() { close(); }
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    GifFileType* get() const { return gif_; }
    bool close() {
        int error = 0;
        const bool ok = !gif_ || EGifCloseFile(gif_, &error) == GIF_OK;
        gif_ = nullptr;
        return ok;
    }

private:
    GifFileType* gif_ = nullptr;
};

bool writeFrame(GifFileType* gif, const PackedDib& dib, bool interlace) {
    const int w = dib.width();
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (const int y : frameRowOrder(dib.height(), interlace)) {
        const std::uint8_t* row = dib.rowFromTop(y);
        for (int x = 0; x < w; ++x)
            line[std::size_t(x)] = GifPixelType(paletteIndex(row, x, dib.bitCount()));
        if (EGifPutLine(gif, line.data(), w) == GIF_ERROR)
            return false;
    }
    return true;
}

} // namespace

Status decodeGif(const std::string& path, const Limits& limits, PackedDib& out) {
    InputFile in(path);
    if (!in.file())
        return ErrOpen;
    GifReader reader(in.file());
    GifFileType* gif = reader.get();
    if (!gif || !findFirstImage(gif))
        return ErrBadData;
    const GifImageDesc& frame = gif->Image;
    if (Status s = checkSize(frame.Width, frame.Height, limits))
        return s;
    const int left = framePlace(frame.Left, gif->SWidth);
    const int top = framePlace(frame.Top, gif->SHeight);
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, left + frame.Width);
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, top + frame.Height);
    if (Status s = out.create(width, height, 8, limits))
        return s;
    copyColourMap(frame.ColorMap ? frame.ColorMap : gif->SColorMap, out.colours());
    std::memset(out.bits(), gif->SBackGroundColor, out.rowBytes() * std::size_t(height));
    return readFrame(gif, out, left, top);
}

Status gifHeader(const std::string& path, platform::BitmapInfo& out) {
    InputFile in(path);
    if (!in.file())
        return ErrOpen;
    GifReader reader(in.file());
    GifFileType* gif = reader.get();
    if (!gif)
        return ErrBadData;
    const Limits unbounded{0x7FFFFFFF, INT64_MAX};
    if (Status s = checkSize(gif->SWidth, gif->SHeight, unbounded))
        return s;
    describe(gif->SWidth, gif->SHeight, 8, out);
    copyColourMap(gif->SColorMap, out.bmiColors);
    return 0;
}

Status encodeGif(const PackedDib& dib, bool interlace, Bytes& out) {
    if (dib.bitCount() > 8)
        return ErrUnsupported;
    if (dib.width() > 65535 || dib.height() > 65535)
        return ErrTooLarge;
    GifColorType colours[256];
    for (int i = 0; i < dib.colourCount(); ++i)
        colours[i] = GifColorType{dib.colours()[i].rgbRed, dib.colours()[i].rgbGreen,
                                  dib.colours()[i].rgbBlue};
    ColorMapObject* map = GifMakeMapObject(dib.colourCount(), colours);
    if (!map)
        return ErrTooLarge;
    GifWriter writer(out);
    GifFileType* gif = writer.get();
    const bool ok =
        gif && EGifPutScreenDesc(gif, dib.width(), dib.height(), 8, 0, map) != GIF_ERROR &&
        EGifPutImageDesc(gif, 0, 0, dib.width(), dib.height(), interlace, nullptr) != GIF_ERROR &&
        writeFrame(gif, dib, interlace);
    GifFreeMapObject(map);
    return writer.close() && ok ? 0 : ErrUnsupported;
}

} // namespace imglib::detail
