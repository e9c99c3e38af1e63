/*
 * Turns the information header at offset 14 of a bitmap file into the 40-byte description. The
 * header's own size field picks the path: 12 bytes is read as 16-bit fields, other known sizes are
 * copied and then normalised, and an unknown or truncated header comes back as copied, with known
 * still false.
 */
#include "imaging/BmpHeader.h"

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

constexpr std::size_t InfoAt = 14;
constexpr std::uint32_t CoreHeaderBytes = 12;
constexpr std::uint32_t InfoHeaderBytes = 40;
// OS/2 2.x headers run from 16 to 64 bytes; their compressions 3 and 4 are Huffman and RLE24.
constexpr std::uint32_t Os2MinBytes = 16;
constexpr std::uint32_t Os2MaxBytes = 64;
constexpr std::uint32_t Os2Huffman = 3;
constexpr std::uint32_t Os2Rle24 = 4;
// A compression number no reader shows.
constexpr std::uint32_t UnknownCompression = 0xFFFFFFFF;

std::uint16_t le16(std::span<const std::uint8_t> f, std::size_t at) {
    return std::uint16_t(f[at] | f[at + 1] << 8);
}

// The 40-byte header's successors, which add masks, colour spaces and profiles at its end.
bool isWindowsSuccessor(std::uint32_t size) {
    return size == 52 || size == 56 || size == 108 || size == 124;
}

bool isOs2Info(std::uint32_t size) {
    // Sizes 52 and 56 also lie between 16 and 64; without this exclusion their bit-field
    // compression 3 would be taken for Huffman.
    return size >= Os2MinBytes && size <= Os2MaxBytes && size != InfoHeaderBytes &&
           !isWindowsSuccessor(size);
}

BmpFileHeader coreHeader(std::span<const std::uint8_t> file) {
    BmpFileHeader out;
    out.known = true;
    out.info.biWidth = le16(file, InfoAt + 4);
    out.info.biHeight = le16(file, InfoAt + 6);
    out.info.biPlanes = le16(file, InfoAt + 8);
    out.info.biBitCount = le16(file, InfoAt + 10);
    out.coloursAt = InfoAt + CoreHeaderBytes;
    out.entryBytes = 3;
    return out;
}

// Rows stored top first have a negative height; the description counts them as usual.
void turnBottomUp(BmpFileHeader& out) {
    if (out.info.biHeight >= 0)
        return;
    out.topDown = true;
    // Negated in 64 bits because -2147483648 has no positive 32-bit counterpart; it ends as
    // 2147483647, while -600 becomes 600.
    const std::int64_t rows = -std::int64_t(out.info.biHeight);
    out.info.biHeight = std::int32_t(std::min<std::int64_t>(rows, INT32_MAX));
}

} // namespace

BmpFileHeader readBmpHeader(std::span<const std::uint8_t> file) {
    std::uint32_t size = 0;
    std::memcpy(&size, file.data() + InfoAt, 4);
    const bool held = size <= file.size() - InfoAt;
    if (size == CoreHeaderBytes && held)
        return coreHeader(file);
    BmpFileHeader out;
    const bool known =
        held && (size == InfoHeaderBytes || isWindowsSuccessor(size) || isOs2Info(size));
    // A short header fills only the leading fields: 16 bytes end after biBitCount, so
    // biCompression and the rest keep their initial values.
    const std::size_t copied = std::min<std::size_t>(
        known ? std::min(size, InfoHeaderBytes) : InfoHeaderBytes, file.size() - InfoAt);
    std::memcpy(&out.info, file.data() + InfoAt, copied);
    if (!known)
        return out;
    out.known = true;
    out.info.biSize = InfoHeaderBytes;
    // Uses the size read from the file, since biSize now says 40: a 124-byte header puts this
    // offset at 138.
    out.coloursAt = InfoAt + size;
    if (isOs2Info(size) &&
        (out.info.biCompression == Os2Huffman || out.info.biCompression == Os2Rle24))
        out.info.biCompression = UnknownCompression;
    out.masksInHeader =
        isWindowsSuccessor(size) && out.info.biCompression == platform::BI_BITFIELDS;
    turnBottomUp(out);
    return out;
}

} // namespace imaging
