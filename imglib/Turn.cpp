// Lossless turning through the TurboJPEG transform, with the EXIF orientation folded into it.
#include "imglib/Turn.h"

#include "imglib/ImgLib.h"
#include "imglib/Orientation.h"

#include <array>
#include <cstring>
#include <turbojpeg.h>

namespace imglib {

namespace {

// A transform as the matrix it applies to (x, y) with y downwards, up to a shift.
struct Matrix {
    int a, b, c, d; // x' = a x + b y, y' = c x + d y
    bool operator==(const Matrix&) const = default;
};

Matrix operator*(const Matrix& m, const Matrix& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d};
}

// Indexed by TJXOP_NONE ... TJXOP_ROT270.
constexpr std::array<Matrix, TJ_NUMXOP> Ops{{
    {1, 0, 0, 1},   // none
    {-1, 0, 0, 1},  // mirror left for right
    {1, 0, 0, -1},  // mirror top for bottom
    {0, 1, 1, 0},   // across the top-left to bottom-right diagonal
    {0, -1, -1, 0}, // across the other diagonal
    {0, -1, 1, 0},  // a quarter clockwise
    {-1, 0, 0, -1}, // half
    {0, 1, -1, 0},  // a quarter anticlockwise
}};

// The transform that makes a picture stored with EXIF orientation 1 to 8 upright.
constexpr std::array<int, 9> UprightOp{TJXOP_NONE,   TJXOP_NONE,       TJXOP_HFLIP,
                                       TJXOP_ROT180, TJXOP_VFLIP,      TJXOP_TRANSPOSE,
                                       TJXOP_ROT90,  TJXOP_TRANSVERSE, TJXOP_ROT270};

int turnOp(Turn turn) {
    switch (turn) {
    case Turn::Right:
        return TJXOP_ROT90;
    case Turn::Left:
        return TJXOP_ROT270;
    case Turn::Flip:
        break;
    }
    return TJXOP_HFLIP;
}

// The one transform that makes the stored picture upright and then turns it.
int combinedOp(int orientation, Turn turn) {
    const Matrix m = Ops[std::size_t(turnOp(turn))] * Ops[std::size_t(UprightOp[orientation])];
    for (std::size_t op = 0; op < Ops.size(); ++op)
        if (Ops[op] == m)
            return int(op);
    return TJXOP_NONE; // not reached: the eight form a group
}

// Calls each(marker, offset, length) for every segment before the first scan, offset and length
// giving its bytes after the length field.
template <class Each> void forEachSegment(std::span<const std::uint8_t> j, Each each) {
    std::size_t i = 2;
    while (i + 4 <= j.size() && j[i] == 0xFF) {
        const std::uint8_t marker = j[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return;
        const std::size_t length = std::size_t(j[i + 2]) << 8 | j[i + 3];
        if (length < 2 || i + 2 + length > j.size())
            return;
        each(marker, i + 4, length - 2);
        i += 2 + length;
    }
}

bool isExif(std::span<const std::uint8_t> j, std::uint8_t marker, std::size_t at, std::size_t n) {
    return marker == 0xE1 && n >= 6 && std::memcmp(j.data() + at, "Exif\0\0", 6) == 0;
}

// The orientation of the file's first EXIF block.
int orientationOf(std::span<const std::uint8_t> jpeg) {
    int orientation = 0;
    forEachSegment(jpeg, [&](std::uint8_t marker, std::size_t at, std::size_t n) {
        if (orientation == 0 && isExif(jpeg, marker, at, n))
            orientation = detail::exifOrientation(jpeg.data() + at, n);
    });
    return orientation == 0 ? 1 : orientation;
}

bool progressive(std::span<const std::uint8_t> jpeg) {
    bool found = false;
    forEachSegment(jpeg, [&](std::uint8_t marker, std::size_t, std::size_t) {
        found = found || marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    });
    return found;
}

// The sides whose partial edge blocks the transform would move inside the picture.
bool needsWholeWidth(int op) {
    return op == TJXOP_HFLIP || op == TJXOP_ROT270 || op == TJXOP_ROT180 || op == TJXOP_TRANSVERSE;
}
bool needsWholeHeight(int op) {
    return op == TJXOP_VFLIP || op == TJXOP_ROT90 || op == TJXOP_ROT180 || op == TJXOP_TRANSVERSE;
}

// Writes 1 into the orientation entry of the first directory of the TIFF block at t.
void resetInTiff(std::uint8_t* t, std::size_t n) {
    if (n < 8 || !((t[0] == 'I' && t[1] == 'I') || (t[0] == 'M' && t[1] == 'M')))
        return;
    const bool big = t[0] == 'M';
    const auto u16 = [&](std::size_t at) {
        return big ? unsigned(t[at]) << 8 | t[at + 1] : unsigned(t[at + 1]) << 8 | t[at];
    };
    const std::size_t ifd =
        big ? std::size_t(u16(4)) << 16 | u16(6) : std::size_t(u16(6)) << 16 | u16(4);
    if (ifd > n || n - ifd < 2)
        return;
    const std::size_t count = u16(ifd);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t e = ifd + 2 + 12 * k;
        if (e + 12 > n)
            return;
        if (u16(e) == 0x0112 && u16(e + 2) == 3) { // a short, held in the entry itself
            t[e + 8] = big ? 0 : 1;
            t[e + 9] = big ? 1 : 0;
        }
    }
}

struct Transformer {
    tjhandle h = tjInitTransform();
    ~Transformer() {
        if (h != nullptr)
            tjDestroy(h);
    }
};

} // namespace

void resetExifOrientation(std::vector<std::uint8_t>& jpeg) {
    forEachSegment(jpeg, [&](std::uint8_t marker, std::size_t at, std::size_t n) {
        if (isExif(jpeg, marker, at, n))
            resetInTiff(jpeg.data() + at + 6, n - 6);
    });
}

TurnedJpeg turnJpeg(std::span<const std::uint8_t> jpeg, Turn turn) {
    TurnedJpeg out;
    Transformer t;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (t.h == nullptr || jpeg.size() < 4 ||
        tjDecompressHeader3(t.h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                            &height, &subsampling, &colourspace) != 0 ||
        subsampling < 0 || subsampling >= TJ_NUMSAMP) {
        out.refusal = TurnRefusal::BadData;
        return out;
    }
    const Limits limits;
    if (width > limits.maxSide || height > limits.maxSide ||
        std::int64_t(width) * height > limits.maxPixels) {
        out.refusal = TurnRefusal::TooLarge;
        return out;
    }
    const int op = combinedOp(orientationOf(jpeg), turn);
    out.blockWidth = tjMCUWidth[subsampling];
    out.blockHeight = tjMCUHeight[subsampling];
    if ((needsWholeWidth(op) && width % out.blockWidth != 0) ||
        (needsWholeHeight(op) && height % out.blockHeight != 0)) {
        out.refusal = TurnRefusal::PartialBlocks;
        return out;
    }
    tjtransform xform{};
    xform.op = op;
    xform.options = TJXOPT_PERFECT | (progressive(jpeg) ? TJXOPT_PROGRESSIVE : 0);
    unsigned char* turned = nullptr;
    unsigned long turnedSize = 0;
    const int status = tjTransform(t.h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), 1,
                                   &turned, &turnedSize, &xform, 0);
    if (status == 0 && turned != nullptr)
        out.bytes.assign(turned, turned + turnedSize);
    tjFree(turned);
    if (out.bytes.empty()) {
        out.refusal = TurnRefusal::BadData;
        return out;
    }
    resetExifOrientation(out.bytes);
    return out;
}

} // namespace imglib
