#include "heif/DerivedSizes.h"

#include <cstring>
#include <optional>
#include <vector>

namespace plugin::heif {

namespace {

// One box: its type and its payload (after the header, and after version and flags for a full
// box as the caller skips them).
struct Box {
    char type[4] = {};
    Bytes body;
};

bool is(const Box& b, const char* type) {
    return std::memcmp(b.type, type, 4) == 0;
}

// The boxes one after another in a range; stops at the first that does not fit.
class Boxes {
public:
    explicit Boxes(Bytes range) : r_(range) {}

    std::optional<Box> next() {
        if (!r_.has(8))
            return std::nullopt;
        std::uint64_t size = r_.be32();
        Box b;
        std::memcpy(b.type, r_.take(4), 4);
        std::uint64_t header = 8;
        if (size == 1) {
            size = std::uint64_t(r_.be32()) << 32 | r_.be32();
            header = 16;
        } else if (size == 0) {
            size = header + r_.left();
        }
        if (!r_.ok() || size < header || size - header > r_.left())
            return std::nullopt;
        b.body = {r_.here(), std::size_t(size - header)};
        r_.skip(std::size_t(size - header));
        return b;
    }

private:
    Reader r_;
};

std::optional<Box> child(Bytes range, const char* type) {
    Boxes boxes(range);
    while (std::optional<Box> b = boxes.next())
        if (is(*b, type))
            return b;
    return std::nullopt;
}

std::uint64_t readN(Reader& r, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | r.u8();
    return v;
}

struct Item {
    std::uint32_t id = 0;
    bool grid = false; // else an overlay
};

// The items of iinf whose type tells they are derived.
std::vector<Item> derivedItems(Bytes iinf) {
    Reader r(iinf);
    const int version = r.u8();
    r.skip(3);
    const std::uint64_t count = version == 0 ? r.be16() : r.be32();
    Boxes entries({r.here(), r.left()});
    std::vector<Item> out;
    for (std::uint64_t i = 0; i < count && r.ok(); ++i) {
        const std::optional<Box> e = entries.next();
        if (!e)
            break;
        Reader infe(e->body);
        const int v = infe.u8();
        infe.skip(3);
        if (!is(*e, "infe") || v < 2)
            continue;
        Item item;
        item.id = v == 2 ? infe.be16() : infe.be32();
        infe.skip(2); // protection index
        const std::uint8_t* type = infe.take(4);
        if (type == nullptr)
            continue;
        item.grid = std::memcmp(type, "grid", 4) == 0;
        if (item.grid || std::memcmp(type, "iovl", 4) == 0)
            out.push_back(item);
    }
    return out;
}

// The first bytes of an item's data (its first extent), from the file or from idat.
std::optional<Bytes> itemData(Bytes file, Bytes iloc, std::optional<Bytes> idat, std::uint32_t id) {
    Reader r(iloc);
    const int version = r.u8();
    r.skip(3);
    const int offsetSize = r.u8();
    const int sizes = r.u8();
    const int lengthSize = offsetSize & 15, baseSize = sizes >> 4;
    const int indexSize = version > 0 ? sizes & 15 : 0;
    const std::uint64_t count = version < 2 ? r.be16() : r.be32();
    for (std::uint64_t i = 0; i < count && r.ok(); ++i) {
        const std::uint64_t item = version < 2 ? r.be16() : r.be32();
        const int method = version > 0 ? r.be16() & 15 : 0;
        r.skip(2); // data reference index
        const std::uint64_t base = readN(r, baseSize);
        const std::uint32_t extents = r.be16();
        std::uint64_t offset = 0, length = 0;
        for (std::uint32_t e = 0; e < extents && r.ok(); ++e) {
            readN(r, indexSize);
            const std::uint64_t o = readN(r, offsetSize >> 4);
            const std::uint64_t l = readN(r, lengthSize);
            if (e == 0)
                offset = o, length = l;
        }
        if (item != id || extents == 0 || !r.ok())
            continue;
        const Bytes from = method == 1 && idat ? *idat : file;
        if (method > 1 || (method == 1 && !idat) || base > from.size || offset > from.size - base)
            return std::nullopt;
        const std::size_t at = std::size_t(base + offset);
        const std::size_t left = from.size - at;
        return Bytes{from.data + at, length == 0 || length > left ? left : std::size_t(length)};
    }
    return std::nullopt;
}

// The output size a grid or an overlay states; sizes 16 or 32 bits by the first flag.
bool outputAllowed(Bytes data, bool grid) {
    Reader r(data);
    r.u8(); // version
    const bool wide = (r.u8() & 1) != 0;
    r.skip(grid ? 2 : 8); // rows and columns less one, or the fill colour
    const std::uint64_t w = wide ? r.be32() : r.be16();
    const std::uint64_t h = wide ? r.be32() : r.be16();
    return !r.ok() || sizeAllowed(std::int64_t(w), std::int64_t(h));
}

} // namespace

bool derivedSizesAllowed(Bytes in) {
    const std::optional<Box> meta = child(in, "meta");
    if (!meta || meta->body.size < 4)
        return true;
    const Bytes children{meta->body.data + 4, meta->body.size - 4};
    const std::optional<Box> iinf = child(children, "iinf");
    const std::optional<Box> iloc = child(children, "iloc");
    if (!iinf || !iloc)
        return true;
    const std::optional<Box> idatBox = child(children, "idat");
    const std::optional<Bytes> idat = idatBox ? std::optional<Bytes>(idatBox->body) : std::nullopt;
    for (const Item& item : derivedItems(iinf->body)) {
        // Data that cannot be found here is refused too: libheif may read the boxes otherwise.
        const std::optional<Bytes> data = itemData(in, iloc->body, idat, item.id);
        if (!data || !outputAllowed(*data, item.grid))
            return false;
    }
    return true;
}

} // namespace plugin::heif
