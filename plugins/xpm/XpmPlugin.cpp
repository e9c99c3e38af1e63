// X pixmaps (XPM 3, the C source form). Up to 256 colours come out as 8-bit pictures, more as
// 24-bit. Transparent pixels ("None") are white; colour names the plug-in does not know are black.
#include "common/Plugin.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plugin {

namespace {

constexpr std::string_view Signature = "/* XPM */";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool supported(const std::uint8_t* h, std::size_t n) {
    std::size_t i = 0;
    // Blanks may precede the signature. The loop stops at n at the latest, so n - i below cannot
    // wrap.
    while (i < n && isBlank(char(h[i])))
        ++i;
    return n - i >= Signature.size() &&
           std::string_view(reinterpret_cast<const char*>(h + i), Signature.size()) == Signature;
}

// The quoted strings of the file, one after another; comments and C around them are skipped.
class Strings {
public:
    // Keeps pointers into the file's bytes, as do the views next() hands out, so those bytes must
    // outlive them all.
    explicit Strings(Bytes in) : p_(reinterpret_cast<const char*>(in.data)), end_(p_ + in.size) {}

    // Steps to the next string and returns its inside without the quotes. False means the file has
    // ended, possibly within an open comment or string.
    bool next(std::string_view& out) {
        while (p_ < end_) {
            // Comments are passed over whole, so a quote inside one does not start a string.
            if (*p_ == '/' && p_ + 1 < end_ && p_[1] == '*') {
                const std::string_view rest(p_ + 2, std::size_t(end_ - p_ - 2));
                const std::size_t close = rest.find("*/");
                if (close == std::string_view::npos)
                    return false;
                p_ += 2 + close + 2;
            } else if (*p_ == '"') {
                const char* start = ++p_;
                while (p_ < end_ && *p_ != '"')
                    ++p_;
                if (p_ == end_)
                    return false;
                out = std::string_view(start, std::size_t(p_ - start));
                ++p_;
                return true;
            } else {
                ++p_;
            }
        }
        return false;
    }

    // Bytes not yet scanned: an upper limit on what later strings can hold, against which
    // readHeader() checks the stated counts.
    std::size_t left() const { return std::size_t(end_ - p_); }

private:
    const char* p_;
    const char* end_;
};

// The words are views into s, not copies; lineColour() relies on this to join neighbouring words
// by their addresses.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i]))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && !isBlank(s[i]))
            ++i;
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

bool number(std::string_view s, std::uint32_t& out) {
    // Nine digits reach at most 999999999, so the 32-bit sum below cannot overflow. Signs and
    // hexadecimal are refused as non-digits.
    if (s.empty() || s.size() > 9)
        return false;
    out = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + std::uint32_t(c - '0');
    }
    return true;
}

struct Header {
    std::uint32_t width = 0, height = 0, colours = 0, charsPerPixel = 0;
    // 256 colours still fit a palette with one-byte indices; 257 need 24 bits.
    int outBits() const { return colours <= 256 ? 8 : 24; }
};

// Takes the first string of the file as width, height, colour count and characters per pixel;
// further words are ignored. On success the strings stand at the first colour line, where decode()
// goes on.
std::int32_t readHeader(Strings& strings, Header& h) {
    std::string_view values;
    if (!strings.next(values))
        return PLUGIN_ERR_CORRUPT;
    const auto w = words(values);
    if (w.size() < 4 || !number(w[0], h.width) || !number(w[1], h.height) ||
        !number(w[2], h.colours) || !number(w[3], h.charsPerPixel))
        return PLUGIN_ERR_CORRUPT;
    if (h.colours == 0 || h.charsPerPixel == 0 || h.charsPerPixel > 8 || h.width == 0 ||
        h.height == 0)
        return PLUGIN_ERR_CORRUPT;
    // Even the largest numbers accepted, 999999999 squared times 8, stay below 2 to the 64th, so
    // the product below does not wrap.
    if (!sizeAllowed(h.width, h.height))
        return PLUGIN_ERR_NO_MEMORY;
    // Every colour takes a line, every pixel its characters.
    if (h.colours > strings.left() ||
        std::uint64_t(h.width) * h.height * h.charsPerPixel > strings.left())
        return PLUGIN_ERR_CORRUPT;
    return PLUGIN_OK;
}

// Reads no further than the header, so a file that passes here may still fail in decode() for its
// colours or pixels.
std::int32_t info(Bytes in, PluginPictureInfo& out) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    Strings strings(in);
    Header h;
    if (const std::int32_t r = readHeader(strings, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(h.width), std::int32_t(h.height), h.outBits());
    return PLUGIN_OK;
}

struct Named {
    std::string_view name;
    std::uint32_t rgb;
};

// Names are in lower case without blanks, the form colourValue() brings a name to before
// comparing; an entry written otherwise would not be found.
constexpr std::array<Named, 34> NamedColours = {{
    {"black", 0x000000},       {"white", 0xFFFFFF},     {"red", 0xFF0000},
    {"green", 0x00FF00},       {"blue", 0x0000FF},      {"yellow", 0xFFFF00},
    {"cyan", 0x00FFFF},        {"magenta", 0xFF00FF},   {"gray", 0xBEBEBE},
    {"grey", 0xBEBEBE},        {"darkgray", 0xA9A9A9},  {"darkgrey", 0xA9A9A9},
    {"lightgray", 0xD3D3D3},   {"lightgrey", 0xD3D3D3}, {"orange", 0xFFA500},
    {"brown", 0xA52A2A},       {"pink", 0xFFC0CB},      {"purple", 0xA020F0},
    {"navy", 0x000080},        {"navyblue", 0x000080},  {"darkred", 0x8B0000},
    {"darkgreen", 0x006400},   {"darkblue", 0x00008B},  {"lightblue", 0xADD8E6},
    {"gold", 0xFFD700},        {"silver", 0xC0C0C0},    {"maroon", 0xB03060},
    {"violet", 0xEE82EE},      {"beige", 0xF5F5DC},     {"khaki", 0xF0E68C},
    {"salmon", 0xFA8072},      {"tan", 0xD2B48C},       {"wheat", 0xF5DEB3},
    {"forestgreen", 0x228B22},
}};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting this bit turns A to F into a to f.
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "#rgb" to "#rrrrggggbbbb", "None", "grayNN" and the names of the table above.
std::uint32_t colourValue(std::string_view v) {
    if (!v.empty() && v[0] == '#') {
        const std::string_view digits = v.substr(1);
        // Red, green and blue have equally many digits, one to four each; other lengths give
        // black.
        if (digits.size() % 3 != 0 || digits.empty() || digits.size() > 12)
            return 0;
        const std::size_t n = digits.size() / 3;
        std::uint32_t rgb = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint32_t part = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const int d = hexDigit(digits[c * n + i]);
                if (d < 0)
                    return 0;
                // Digits gather from the highest down. "#f80" gives 15, 8 and 0, which times 17
                // make 0xFF8800; in "#ffff80000000" each part loses its low 8 bits, leaving
                // 0xFF8000.
                part = part << 4 | std::uint32_t(d);
            }
            // Keep the top 8 bits; a single digit stands for itself twice.
            part = n == 1 ? part * 17 : part >> (4 * (n - 2));
            rgb = rgb << 8 | part;
        }
        return rgb;
    }
    // Lower case and no blanks: "Light Blue" is looked up as "lightblue".
    std::string name;
    for (const char c : v)
        if (!isBlank(c))
            name.push_back(c >= 'A' && c <= 'Z' ? char(c | 0x20) : c);
    if (name == "none")
        return 0xFFFFFF;
    // A percentage must follow: "gray50" gives (50 * 255 + 50) / 100 = 128, so 0x808080. Plain
    // "gray" goes on to the table, and "gray101" ends as black.
    for (const std::string_view grey : {"gray", "grey"}) {
        std::uint32_t level = 0;
        if (name.size() > grey.size() && name.compare(0, grey.size(), grey) == 0 &&
            number(std::string_view(name).substr(grey.size()), level) && level <= 100)
            return ((level * 255 + 50) / 100) * 0x010101u;
    }
    for (const Named& n : NamedColours)
        if (n.name == name)
            return n.rgb;
    return 0;
}

// The colour of a colour line: the colour key first, then grey, then mono.
std::uint32_t lineColour(std::string_view spec) {
    const auto w = words(spec);
    std::string_view best;
    int bestRank = 0;
    for (std::size_t i = 0; i < w.size();) {
        const std::string_view key = w[i++];
        // Rank 0 covers the symbolic name "s" and words that are no key; their values are stepped
        // over but cannot win.
        const int rank = key == "c" ? 4 : key == "g" ? 3 : key == "g4" ? 2 : key == "m" ? 1 : 0;
        // The value runs to the next key ("light blue" is one value).
        const std::size_t start = i;
        while (i < w.size() &&
               !(w[i] == "c" || w[i] == "g" || w[i] == "g4" || w[i] == "m" || w[i] == "s"))
            ++i;
        // A key without a value does not count, and of two equal keys the first stands. From "s
        // mask m white c light blue" the result is "light blue". With no usable key, best stays
        // empty and the colour is black.
        if (rank > bestRank && i > start) {
            bestRank = rank;
            best = std::string_view(
                w[start].data(), std::size_t(w[i - 1].data() + w[i - 1].size() - w[start].data()));
        }
    }
    return colourValue(best);
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    Strings strings(in);
    Header h;
    if (const std::int32_t r = readHeader(strings, h); r != PLUGIN_OK)
        return r;
    const std::size_t cpp = h.charsPerPixel;
    // The keys are views into the file's bytes, so looking up a pixel copies no text.
    std::unordered_map<std::string_view, std::uint32_t> index;
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < h.colours; ++i) {
        std::string_view line;
        if (!strings.next(line) || line.size() < cpp)
            return PLUGIN_ERR_CORRUPT;
        // The key is cut by position, since a blank may be one of its characters. If a key is
        // repeated, the first line keeps it; the later colour is still appended, so that
        // colours[i] stays the colour of line i.
        index.emplace(line.substr(0, cpp), i);
        colours.push_back(lineColour(line.substr(cpp)));
    }
    const bool indexed = h.outBits() == 8;
    if (!pic.create(std::int32_t(h.width), std::int32_t(h.height), h.outBits(),
                    indexed ? int(h.colours) : 0))
        return PLUGIN_ERR_NO_MEMORY;
    if (indexed)
        for (std::uint32_t i = 0; i < h.colours; ++i)
            pic.setColour(int(i), std::uint8_t(colours[i] >> 16), std::uint8_t(colours[i] >> 8),
                          std::uint8_t(colours[i]));
    for (std::uint32_t y = 0; y < h.height; ++y) {
        std::string_view row;
        // Characters beyond the stated width are ignored; a shorter row fails.
        if (!strings.next(row) || row.size() < std::size_t(h.width) * cpp)
            return PLUGIN_ERR_CORRUPT;
        std::uint8_t* dst = pic.row(std::int32_t(y));
        for (std::size_t x = 0; x < h.width; ++x) {
            const auto it = index.find(row.substr(x * cpp, cpp));
            // A pixel whose key no colour line defined makes the file corrupt.
            if (it == index.end())
                return PLUGIN_ERR_CORRUPT;
            if (indexed) {
                // Fits a byte, as indexed pictures have at most 256 colours.
                dst[x] = std::uint8_t(it->second);
            } else {
                const std::uint32_t c = colours[it->second];
                // Pixels are stored blue, green, red, while the colour value has red in its upper
                // byte.
                dst[3 * x] = std::uint8_t(c);
                dst[3 * x + 1] = std::uint8_t(c >> 8);
                dst[3 * x + 2] = std::uint8_t(c >> 16);
            }
        }
        // Reports after every 64th row, which is also where the host can stop the decoding; a
        // picture of fewer than 64 rows makes no report.
        if ((y & 63) == 63 && !progress.rows(y + 1, h.height))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

} // namespace

const Format ThisFormat = {"X pixmaps (XPM 3)", "*.xpm@", "XPM", supported, info, decode};

} // namespace plugin
