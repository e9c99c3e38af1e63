#pragma once
// TGA files written byte by byte for the plug-in's tests and the loader's.
#include <cstdint>
#include <string>
#include <vector>

namespace tgatest {

using Bytes = std::vector<std::uint8_t>;

struct TgaSpec {
    std::uint8_t type = 2;  // 1, 2, 3 plain; 9, 10, 11 run-length encoded
    std::uint8_t bits = 24; // pixel depth
    int width = 5;
    int height = 3;
    bool topDown = false;
    bool rightToLeft = false;
    std::uint16_t xOrigin = 0, yOrigin = 0;
    std::string id;
    // Colour map (types 1 and 9): raw entries of mapBits each.
    std::uint8_t mapBits = 24;
    std::uint16_t mapFirst = 0;
    std::vector<std::uint32_t> map;
    // Raw pixel values (index, grey, 16-bit word, packed blue-green-red-alpha), rows top-down.
    std::vector<std::uint32_t> pixels;
    // The descriptor gives 8 alpha bits to 32-bit and 16-bit grey pixels unless this is false.
    bool alpha = true;
};

inline int bytesOf(int bits) {
    return (bits + 7) / 8;
}

inline void putValue(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// The pixel values in the order the file stores them.
inline std::vector<std::uint32_t> fileOrder(const TgaSpec& s) {
    std::vector<std::uint32_t> v;
    for (int r = 0; r < s.height; ++r) {
        const int y = s.topDown ? r : s.height - 1 - r;
        for (int c = 0; c < s.width; ++c) {
            const int x = s.rightToLeft ? s.width - 1 - c : c;
            v.push_back(s.pixels[std::size_t(y * s.width + x)]);
        }
    }
    return v;
}

// Run packets for repeats, raw packets otherwise; packets run across rows.
inline void encodeRuns(Bytes& out, const std::vector<std::uint32_t>& v, int bytes) {
    std::size_t i = 0;
    while (i < v.size()) {
        std::size_t run = 1;
        while (i + run < v.size() && run < 128 && v[i + run] == v[i])
            ++run;
        if (run >= 2) {
            out.push_back(std::uint8_t(0x80 | (run - 1)));
            putValue(out, v[i], bytes);
            i += run;
            continue;
        }
        std::size_t raw = 1;
        while (i + raw < v.size() && raw < 128 &&
               !(i + raw + 1 < v.size() && v[i + raw] == v[i + raw + 1]))
            ++raw;
        out.push_back(std::uint8_t(raw - 1));
        for (std::size_t k = 0; k < raw; ++k)
            putValue(out, v[i + k], bytes);
        i += raw;
    }
}

inline Bytes makeTga(const TgaSpec& s) {
    Bytes out;
    const bool mapped = !s.map.empty();
    out.push_back(std::uint8_t(s.id.size()));
    out.push_back(mapped ? 1 : 0);
    out.push_back(s.type);
    putValue(out, s.mapFirst, 2);
    putValue(out, std::uint32_t(s.map.size()), 2);
    out.push_back(mapped ? s.mapBits : 0);
    putValue(out, s.xOrigin, 2);
    putValue(out, s.yOrigin, 2);
    putValue(out, std::uint32_t(s.width), 2);
    putValue(out, std::uint32_t(s.height), 2);
    out.push_back(s.bits);
    out.push_back(
        std::uint8_t((s.topDown ? 0x20 : 0) | (s.rightToLeft ? 0x10 : 0) |
                     (s.alpha && (s.bits == 32 || (s.bits == 16 && s.type % 8 == 3)) ? 8 : 0)));
    out.insert(out.end(), s.id.begin(), s.id.end());
    for (std::uint32_t e : s.map)
        putValue(out, e, bytesOf(s.mapBits));
    const std::vector<std::uint32_t> v = fileOrder(s);
    if (s.type >= 9) {
        encodeRuns(out, v, bytesOf(s.bits));
    } else {
        for (std::uint32_t p : v)
            putValue(out, p, bytesOf(s.bits));
    }
    return out;
}

// Pixel values with runs that cross rows and single pixels between them.
inline std::vector<std::uint32_t> pattern(int width, int height, std::uint32_t mask) {
    std::vector<std::uint32_t> v;
    for (int i = 0; i < width * height; ++i)
        v.push_back(((i % 7 < 3 ? 0x123457u : std::uint32_t(i) * 0x010309u + 0x40u)) & mask);
    return v;
}

inline std::uint32_t maskOf(int bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t(1) << (bits == 15 ? 16 : bits)) - 1;
}

} // namespace tgatest
