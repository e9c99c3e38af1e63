/*
 * Turns a file's bytes into markers, scan bits and Huffman symbols. ByteReader refills one buffer
 * through pread at an offset it keeps itself. BitReader draws on it a byte at a time, and a marker
 * it runs into is held back until takeMarker hands it over. HuffmanTable needs its counts and
 * values filled in and a successful derive before decode can pull bits through a BitReader.
 */
#include "imglib/JpegEntropy.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace imglib::detail {

int ByteReader::word() {
    const int hi = get();
    const int lo = hi == NoByte ? NoByte : get();
    return lo == NoByte ? NoByte : hi << 8 | lo;
}

bool ByteReader::skip(std::size_t n) {
    while (n > 0) {
        if (at_ == end_ && !refill())
            return false;
        const std::size_t step = std::min(n, end_ - at_);
        at_ += step;
        n -= step;
    }
    return true;
}

int ByteReader::nextMarker() {
    for (;;) {
        int c = get();
        while (c != 0xFF) {
            if (c == NoByte)
                return NoByte;
            c = skipToFF();
        }
        do
            c = get();
        while (c == 0xFF);
        if (c != 0)
            return c;
    }
}

bool ByteReader::refill() {
    const ssize_t n = pread(fd_, buffer_.data(), buffer_.size(), offset_);
    if (n <= 0)
        return false;
    offset_ += n;
    at_ = 0;
    end_ = std::size_t(n);
    return true;
}

// Entropy-coded data is passed over a buffer at a time.
int ByteReader::skipToFF() {
    for (;;) {
        const void* ff = std::memchr(buffer_.data() + at_, 0xFF, end_ - at_);
        if (ff != nullptr) {
            at_ = std::size_t(static_cast<const std::uint8_t*>(ff) - buffer_.data()) + 1;
            return 0xFF;
        }
        at_ = end_;
        if (!refill())
            return NoByte;
    }
}

// Clearing marker_ lets fill read on after a restart marker. Bits left in acc_ stay counted until
// align drops them.
int BitReader::takeMarker() {
    const int m = marker_ != 0 ? marker_ : in_.nextMarker();
    marker_ = 0;
    ended_ = ended_ || m == NoByte;
    return m;
}

bool BitReader::fill() {
    if (marker_ != 0 || ended_)
        return false;
    int c = in_.get();
    if (c == 0xFF) {
        do
            c = in_.get();
        while (c == 0xFF);
        if (c > 0) {
            marker_ = c;
            return false;
        }
        // A stuffed FF 00 stands for one data byte of 0xFF.
        if (c == 0)
            c = 0xFF;
    }
    if (c == NoByte) {
        ended_ = true;
        return false;
    }
    acc_ = acc_ << 8 | std::uint64_t(c);
    count_ += 8;
    return true;
}

bool HuffmanTable::derive(bool dc) {
    // One entry more than the 256 codes allowed, so a zero length ends the list even when the
    // table is full.
    std::array<int, 257> sizes{};
    int n = 0;
    for (int len = 1; len <= 16; ++len) {
        if (n + counts[std::size_t(len)] > 256)
            return false;
        for (int i = 0; i < counts[std::size_t(len)]; ++i)
            sizes[std::size_t(n++)] = len;
    }
    std::array<std::int32_t, 256> codes{};
    std::int32_t code = 0;
    int size = sizes[0];
    for (std::size_t p = 0; sizes[p] != 0;) {
        while (sizes[p] == size)
            codes[p++] = code++;
        // Here code is one past the last code given out, so a table that uses the all-ones code is
        // refused too: two codes of length 1 leave code at 2, which is not below 1 << 1.
        if (code >= (std::int32_t(1) << size))
            return false;
        code <<= 1;
        ++size;
    }
    int p = 0;
    for (std::size_t len = 1; len <= 16; ++len) {
        if (counts[len] == 0) {
            maxCode[len] = -1;
            continue;
        }
        // Added to a code, this gives its index in values. With one 1-bit code and two 3-bit
        // codes, the latter are 4 and 5 from index 1: the offset is -3, and code 5 finds
        // values[2].
        valueOffset[len] = p - codes[std::size_t(p)];
        p += counts[len];
        maxCode[len] = codes[std::size_t(p - 1)];
    }
    maxCode[17] = 0xFFFFF;
    for (int i = 0; dc && i < n; ++i)
        if (values[std::size_t(i)] > 15)
            return false;
    return true;
}

bool HuffmanTable::decode(BitReader& in, int& symbol) const {
    std::size_t len = 1;
    int code = 0;
    if (!in.bits(1, code))
        return false;
    // A code above the largest of its length needs another bit; the -1 of a length without codes
    // makes the loop go on.
    while (len <= 16 && code > maxCode[len]) {
        int bit = 0;
        if (!in.bits(1, bit))
            return false;
        code = code << 1 | bit;
        ++len;
    }
    if (len > 16)
        return false;
    symbol = values[std::size_t(code + valueOffset[len])];
    return true;
}

} // namespace imglib::detail
