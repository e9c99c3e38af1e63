#pragma once
// Small encoders the plug-in tests write their files with.
#include <cstdint>
#include <vector>

namespace plugintest {

using Bytes = std::vector<std::uint8_t>;

// PackBits: runs of three or more equal bytes as repeat packets, the rest as literal packets.
Bytes packBits(const Bytes& in);

// TIFF-style LZW (9-bit codes, starting with a clear code); for inputs short enough that the
// code table never outgrows 9 bits.
Bytes lzw(const Bytes& in);

// A zlib stream of stored (uncompressed) deflate blocks.
Bytes zlibStored(const Bytes& in);

void putBe16(Bytes& out, std::uint32_t v);
void putBe32(Bytes& out, std::uint32_t v);
void putLe16(Bytes& out, std::uint32_t v);
void putLe32(Bytes& out, std::uint32_t v);

} // namespace plugintest
