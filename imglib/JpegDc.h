#pragma once
// The 1/8-scale picture of a progressive JPEG from its DC coefficients alone. libjpeg decodes a
// progressive file from a buffer of all its coefficients, 128 bytes a block whatever the scale
// (144 MB for a 6000 x 4000 photo), while at 1/8 each output pixel is one block's average. This
// reader walks the file itself: it decodes the DC scans, skips the AC scans and keeps two bytes a
// block. Wherever the file strays from what it reads exactly as libjpeg would, it leaves the file
// to libjpeg.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace imglib::detail {

struct DcComponent {
    int id = 0;
    int h = 1; // sampling factors
    int v = 1;
    int quantTable = 0;
    int blocksWide = 0; // of the component's own samples, as libjpeg counts them
    int blocksHigh = 0;
};

// The frame as libjpeg's header read gives it: 1 component (grey) or 3 (YCbCr, or RGB), every
// sampling factor a divisor of the largest.
struct DcFrame {
    int width = 0;
    int height = 0;
    std::vector<DcComponent> components;
    bool rgb = false;
};

enum class DcOutcome {
    Done,
    Fails,    // libjpeg refuses the file too: it ends before its end marker, or has too many scans
    Undecided // something this reader leaves to libjpeg
};

class DcPicture {
public:
    static constexpr int MaxScans = 1000;

    explicit DcPicture(const DcFrame& frame);

    // What the reader holds for a frame: two bytes a block.
    static std::size_t bytesFor(const DcFrame& frame);

    // Reads the whole file from its start (pread: the descriptor's offset is left alone).
    DcOutcome read(int fd);

    int width() const { return (frame_.width + 7) / 8; }
    int height() const { return (frame_.height + 7) / 8; }
    // Row y from the top: grey bytes, or blue, green, red. Subsampled colour is repeated.
    void row(int y, std::uint8_t* out) const;

private:
    struct Release {
        void operator()(std::int16_t* p) const;
    };
    struct Plane {
        // One DC a block, MCU-padded rows; zeroed by the system page by page as they are written,
        // so a small file claiming a huge picture costs nothing before it ends.
        std::unique_ptr<std::int16_t[], Release> coefficients;
        int stride = 0;
        int quant = 0; // DC quantiser, latched at the component's first scan as libjpeg does
        bool latched = false;
    };
    friend class DcScanReader;

    DcFrame frame_;
    int maxH_ = 1;
    int maxV_ = 1;
    std::vector<Plane> planes_;
};

} // namespace imglib::detail
