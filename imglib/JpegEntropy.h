#pragma once
// The entropy layer of a JPEG file as libjpeg reads it: bytes through pread, markers found the way
// its next_marker finds them, the bits of a scan up to the marker that ends them, and Huffman
// tables with libjpeg's checks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace imglib::detail {

constexpr int NoByte = -1;

// A file from its start; the descriptor's own offset is left alone.
class ByteReader {
public:
    explicit ByteReader(int fd) : fd_(fd) {}

    // The next byte; NoByte at the end of the file.
    int get() {
        if (at_ == end_ && !refill())
            return NoByte;
        return buffer_[at_++];
    }

    // A two-byte big-endian value; NoByte at the end of the file.
    int word();
    bool skip(std::size_t n);

    // The next marker code, skipping anything before it (fill bytes, and a stuffed 0xFF 0x00
    // counts as data); NoByte at the end of the file.
    int nextMarker();

private:
    bool refill();
    int skipToFF();

    int fd_;
    off_t offset_ = 0;
    std::array<std::uint8_t, 65536> buffer_{};
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

// The entropy-coded bits of a scan.
class BitReader {
public:
    explicit BitReader(ByteReader& in) : in_(in) {}

    // false where the data end first, at a marker or at the end of the file.
    bool bits(int n, int& out) {
        while (count_ < n)
            if (!fill())
                return false;
        count_ -= n;
        out = int((acc_ >> count_) & ((1u << n) - 1));
        return true;
    }

    // The bits left before a restart marker are padding.
    void align() { count_ = 0; }

    // The marker the data ran into, else the next one in the file.
    int takeMarker();

    bool ended() const { return ended_; }

private:
    bool fill();

    ByteReader& in_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
    int marker_ = 0;
    bool ended_ = false;
};

// A Huffman table as a DHT segment defines it, with libjpeg's derived decoding tables.
struct HuffmanTable {
    std::array<int, 17> counts{};
    std::array<std::uint8_t, 256> values{};
    std::array<std::int32_t, 18> maxCode{};
    std::array<std::int32_t, 18> valueOffset{};
    bool defined = false;

    // libjpeg's jpeg_make_d_derived_tbl; false where it refuses the table.
    bool derive(bool dc);
    // false where the data end first, or for a code no entry has.
    bool decode(BitReader& in, int& symbol) const;
};

// The signed value of a difference of `size` bits.
inline int extend(int bits, int size) {
    return bits < (1 << (size - 1)) ? bits + (-1 << size) + 1 : bits;
}

} // namespace imglib::detail
