/*
 * Builds compressed streams and byte-ordered integers in memory. The compressors return a new
 * buffer, while the integer writers append to the caller's, so fields land in the order of the
 * calls. The zlib writer uses both byte orders, as its format mixes them.
 */
#include "plugins/common_encoders.h"

#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace plugintest {

Bytes packBits(const Bytes& in) {
    Bytes out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        while (i + run < in.size() && run < 128 && in[i + run] == in[i])
            ++run;
        // The repeat header lies in 129 to 254 and the literal header n - 1 in 0 to 127, so 128
        // never appears: {5, 5, 5, 7, 8} becomes 254, 5, 1, 7, 8.
        if (run >= 3) {
            out.push_back(std::uint8_t(257 - run));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        std::size_t n = 0;
        while (i + n < in.size() && n < 128 &&
               !(i + n + 2 < in.size() && in[i + n] == in[i + n + 1] && in[i + n] == in[i + n + 2]))
            ++n;
        n = std::max<std::size_t>(n, 1);
        out.push_back(std::uint8_t(n - 1));
        out.insert(out.end(), in.begin() + std::ptrdiff_t(i), in.begin() + std::ptrdiff_t(i + n));
        i += n;
    }
    return out;
}

namespace {

// Packs codes highest bit first. Bits already sent stay in acc_ until shifted out, and the byte
// cast cuts them off, so just the low count_ bits matter. A code must fit in `bits`, as nothing
// masks it.
class BitWriter {
public:
    void put(std::uint32_t code, int bits) {
        acc_ = acc_ << bits | code;
        count_ += bits;
        while (count_ >= 8) {
            out.push_back(std::uint8_t(acc_ >> (count_ - 8)));
            count_ -= 8;
        }
    }
    void flush() {
        if (count_ > 0)
            out.push_back(std::uint8_t(acc_ << (8 - count_)));
        count_ = 0;
    }
    Bytes out;

private:
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

} // namespace

Bytes lzw(const Bytes& in) {
    BitWriter w;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint32_t> table;
    std::uint32_t next = 258;
    w.put(256, 9);
    if (!in.empty()) {
        std::uint32_t prefix = in[0];
        for (std::size_t i = 1; i < in.size(); ++i) {
            const auto key = std::make_pair(prefix, in[i]);
            // {7, 7, 7} gives the codes 256, 7, 258, 257: the first pair is new and becomes 258,
            // which the last byte then completes.
            if (const auto it = table.find(key); it != table.end()) {
                prefix = it->second;
                continue;
            }
            w.put(prefix, 9);
            table[key] = next++;
            prefix = in[i];
        }
        w.put(prefix, 9);
    }
    EXPECT_LT(next, 500u) << "input too long for 9-bit codes";
    w.put(257, 9);
    w.flush();
    return w.out;
}

Bytes zlibStored(const Bytes& in) {
    Bytes out = {0x78, 0x01};
    std::size_t i = 0;
    // Tested at the end so that empty input still gets its one final block. 70000 bytes make
    // blocks of 65535 and 4465, the second marked final.
    do {
        const std::size_t n = std::min<std::size_t>(in.size() - i, 65535);
        out.push_back(i + n == in.size() ? 1 : 0);
        putLe16(out, std::uint32_t(n));
        putLe16(out, std::uint32_t(~n & 0xFFFF));
        out.insert(out.end(), in.begin() + std::ptrdiff_t(i), in.begin() + std::ptrdiff_t(i + n));
        i += n;
    } while (i < in.size());
    // Adler-32 of the uncompressed bytes, stored high byte first, unlike the block lengths.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t c : in) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(out, b << 16 | a);
    return out;
}

void putBe16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void putBe32(Bytes& out, std::uint32_t v) {
    putBe16(out, v >> 16);
    putBe16(out, v);
}

void putLe16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void putLe32(Bytes& out, std::uint32_t v) {
    putLe16(out, v);
    putLe16(out, v >> 16);
}

} // namespace plugintest
