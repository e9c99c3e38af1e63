#include "imaging/BmpFile.h"

#include "imaging/BmpHeader.h"
#include "imaging/Slots.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <span>
#include <vector>

namespace imaging {

static_assert(std::endian::native == std::endian::little, "descriptions are copied as stored");

namespace {

constexpr std::size_t FileHeaderBytes = 14;
constexpr std::size_t HeaderSizeBytes = 4;
constexpr std::size_t InfoHeaderBytes = 40;
constexpr std::size_t ColourTableOffset = FileHeaderBytes + InfoHeaderBytes; // 54
constexpr std::int32_t MaxSide = 10000;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

bool knownBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Compression methods the drawing layer can show, each with the bit counts it belongs to.
bool showableCompression(std::uint32_t compression, int bits) {
    switch (compression) {
    case platform::BI_RGB:
        return true;
    case platform::BI_RLE8:
        return bits == 8;
    case platform::BI_RLE4:
        return bits == 4;
    case platform::BI_BITFIELDS:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

// The header checks, in their order: the documented ones first, then what this reader cannot
// show (bit counts without a layout, colour tables beyond 256 entries, unknown compression).
bool headerAccepted(const platform::BitmapInfoHeader& h) {
    if (h.biSize != InfoHeaderBytes || h.biBitCount > 40)
        return false;
    if (h.biWidth > MaxSide || h.biHeight > MaxSide)
        return false;
    if (h.biWidth < 1 || h.biHeight < 1)
        return false;
    return knownBitCount(h.biBitCount) && h.biClrUsed <= 256 &&
           showableCompression(h.biCompression, h.biBitCount);
}

bool isCompressed(const platform::BitmapInfoHeader& h) {
    return h.biCompression == platform::BI_RLE8 || h.biCompression == platform::BI_RLE4;
}

// Run-length data has no row order to turn around.
bool fileAccepted(const BmpFileHeader& f) {
    return f.known && headerAccepted(f.info) && !(f.topDown && isCompressed(f.info));
}

// Colour entries and pixel block a description puts in its file; the pixel block size is
// biSizeImage, the computed size when that is 0, capped to the computed size when uncompressed.
struct Layout {
    std::int64_t colours = 0;
    std::int64_t pixelBytes = 0;
};

Layout layoutOf(platform::BitmapInfoHeader& h) {
    const std::int64_t computed = computedImageSize(h);
    if (h.biSizeImage == 0)
        h.biSizeImage = std::uint32_t(computed);
    if (!isCompressed(h) && h.biSizeImage > computed)
        h.biSizeImage = std::uint32_t(computed);
    return {fileColourEntries(h), h.biSizeImage};
}

bool fits(std::int64_t offset, std::int64_t bytes, std::size_t available) {
    return offset >= 0 && bytes >= 0 && offset <= std::int64_t(available) &&
           bytes <= std::int64_t(available) - offset;
}

// How many colour entries BMPWRITE puts in a file for this description.
std::int64_t writtenColourEntries(const platform::BitmapInfoHeader& h) {
    std::int64_t n = COLORCOUNT(h.biBitCount);
    if (h.biCompression == platform::BI_BITFIELDS)
        n = std::max<std::int64_t>(n, 3);
    return n;
}

// The colour entries as a 40-byte header's file holds them: bit-field masks first where the
// header carried them, OS/2 1.x entries widened to four bytes. False when the file is too short.
bool readColours(std::span<const std::uint8_t> file, const BmpFileHeader& f, std::int64_t colours,
                 platform::RgbQuad* out) {
    std::int64_t fromTable = colours;
    if (f.masksInHeader) {
        std::memcpy(out, file.data() + HeaderMasksAt, 12); // the header holds them
        fromTable -= 3;
        out += 3;
    }
    if (!fits(std::int64_t(f.coloursAt), fromTable * f.entryBytes, file.size()))
        return false;
    const std::uint8_t* from = file.data() + f.coloursAt;
    for (std::int64_t i = 0; i < fromTable; ++i, from += f.entryBytes)
        out[i] = {from[0], from[1], from[2], f.entryBytes == 4 ? from[3] : std::uint8_t(0)};
    return true;
}

// The file's first bytes, enough for the largest header with masks and a full colour table.
constexpr std::size_t HeadBytes = FileHeaderBytes + 124 + 12 + 4 * 256;

// A file read in the parts its header names: a file padded far beyond its picture costs only
// what the picture needs.
class PartReader {
public:
    explicit PartReader(const std::string& path) : in_(path, std::ios::binary) {
        if (in_ && in_.seekg(0, std::ios::end))
            size_ = std::uint64_t(std::streamoff(in_.tellg()));
    }
    bool ok() const { return in_.is_open(); }
    std::uint64_t size() const { return size_; }

    // Up to `bytes` bytes from the offset on.
    std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t bytes) {
        std::vector<std::uint8_t> out(
            std::size_t(std::min<std::uint64_t>(bytes, offset < size_ ? size_ - offset : 0)));
        if (!readInto(offset, out.data(), out.size()))
            out.clear();
        return out;
    }
    bool readInto(std::uint64_t offset, std::uint8_t* to, std::size_t bytes) {
        in_.clear();
        return in_.seekg(std::streamoff(offset)) &&
               in_.read(reinterpret_cast<char*>(to), std::streamsize(bytes)) &&
               in_.gcount() == std::streamsize(bytes);
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// The pixel block read into place; rows stored top first are put bottom-up, the order every
// description has.
bool readPixels(PartReader& file, std::uint64_t at, std::uint8_t* to, const BmpFileHeader& f,
                std::size_t bytes) {
    if (!f.topDown)
        return file.readInto(at, to, bytes);
    const auto row = std::size_t(platform::dibRowBytes(f.info.biBitCount, f.info.biWidth));
    const auto rows = std::size_t(f.info.biHeight);
    for (std::size_t y = 0; y < rows; ++y)
        if (!file.readInto(at + y * row, to + (rows - 1 - y) * row, row))
            return false;
    return true;
}

std::vector<std::uint8_t> readWhole(const std::string& path, bool& ok) {
    ok = false;
    try {
        auto bytes = platform::readFile(path);
        ok = true;
        return bytes;
    } catch (const platform::PlatformError&) {
        return {};
    }
}

} // namespace

std::int16_t COLORCOUNT(int bitCount) {
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

std::int64_t fileColourEntries(const platform::BitmapInfoHeader& h) {
    std::int64_t n = h.biClrUsed != 0 ? std::int64_t(h.biClrUsed) : COLORCOUNT(h.biBitCount);
    if (h.biCompression == platform::BI_BITFIELDS)
        n = std::max<std::int64_t>(n, 3);
    return n;
}

void BMPREAD(ImagingState& st) {
    auto& load = st.Load;
    auto& slots = st.Slots;
    if (load.SourceFileName.empty()) {
        load.LoadFailed = 1;
        return;
    }
    PartReader reader(load.SourceFileName);
    const std::vector<std::uint8_t> file = reader.read(0, HeadBytes);
    if (!reader.ok() || file.size() < FileHeaderBytes + HeaderSizeBytes) {
        load.LoadFailed = 1;
        return;
    }
    // The type field is not looked at: the information header decides.
    const std::uint32_t pixelOffset = le32(file.data() + 10);
    const BmpFileHeader f = readBmpHeader(file);
    platform::BitmapInfo& slot0 = slots.Description[0];
    platform::BitmapInfoHeader& h = slot0.bmiHeader;
    h = f.info;
    if (!fileAccepted(f)) {
        load.LoadFailed = 1;
        return;
    }
    if (load.LoadPurpose == 3)
        return;

    if (f.topDown)
        h.biSizeImage = 0; // whole rows are turned around
    const Layout layout = layoutOf(h);
    // Everything is checked before the colour table or the pixel buffer is touched.
    platform::RgbQuad colours[256];
    if (!readColours(file, f, layout.colours, colours) ||
        !fits(pixelOffset, layout.pixelBytes, std::size_t(reader.size())) ||
        std::size_t(layout.pixelBytes) > bufferSizeFor(computedImageSize(h))) {
        load.LoadFailed = 1;
        return;
    }
    load.ColourCount = std::int16_t(layout.colours);
    std::memcpy(slot0.bmiColors, colours, std::size_t(4 * layout.colours));
    BUFFIT(slots, 0);
    if (!readPixels(reader, pixelOffset, slots.PixelBuf.data(), f, std::size_t(layout.pixelBytes)))
        load.LoadFailed = 1;
}

void BMPWRITE(ImagingState& st, const std::string& target, int s, platform::Durability durability) {
    const platform::BitmapInfo& info = st.Slots.Description.at(s);
    const platform::BitmapInfoHeader& h = info.bmiHeader;
    const std::size_t colours = std::size_t(writtenColourEntries(h));
    const std::size_t offBits = ColourTableOffset + 4 * colours;
    const std::size_t pixelBytes = h.biSizeImage;

    std::vector<std::uint8_t> head(offBits, 0);
    put16(head.data(), 0x4D42);
    put32(head.data() + 2, std::uint32_t(offBits + pixelBytes));
    put32(head.data() + 10, std::uint32_t(offBits));
    std::memcpy(head.data() + FileHeaderBytes, &h, InfoHeaderBytes);
    std::memcpy(head.data() + ColourTableOffset, info.bmiColors, 4 * colours);
    // The pixels go out from the buffer itself, no copy of them made. A description larger than
    // the buffer (never made by the system) is padded with zeros.
    const std::size_t have = std::min(pixelBytes, st.Slots.PixelBuf.size());
    const std::vector<std::uint8_t> padding(pixelBytes - have, 0);
    const std::span<const std::uint8_t> parts[] = {head, {st.Slots.PixelBuf.data(), have}, padding};

    // Replaced atomically: a failed write leaves the old file, never half a new one.
    platform::writeFileAtomic(target, parts, durability);
}

bool BMPREADSTR(ImagingState& st, const std::string& file, int s) {
    bool opened = false;
    const std::vector<std::uint8_t> bytes = readWhole(file, opened);
    if (!opened || bytes.size() < ColourTableOffset)
        return false;
    platform::BitmapInfoHeader h;
    std::memcpy(&h, bytes.data() + FileHeaderBytes, InfoHeaderBytes);
    if (!headerAccepted(h))
        return false;
    layoutOf(h);
    if (!isCompressed(h) && h.biSizeImage < computedImageSize(h))
        return false; // the drawing routines read whole rows from the pixel string
    // The pixels follow the colour entries exactly as BMPWRITE laid them out.
    const std::int64_t colours = std::min<std::int64_t>(writtenColourEntries(h), 256);
    const std::int64_t offset = std::int64_t(ColourTableOffset) + 4 * colours;
    if (!fits(offset, h.biSizeImage, bytes.size()))
        return false;

    platform::BitmapInfo& info = st.Slots.Description.at(s);
    info.bmiHeader = h;
    std::memcpy(info.bmiColors, bytes.data() + ColourTableOffset, std::size_t(4 * colours));
    auto& pixels = st.Slots.PixelString.at(s);
    pixels.assign(bytes.begin() + offset, bytes.begin() + offset + h.biSizeImage);
    return true;
}

} // namespace imaging
