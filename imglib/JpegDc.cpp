// Every rule below follows libjpeg's reading of the same bytes, so that a picture read here is the
// one libjpeg's 1/8-scale decode gives (exactly, where no colour is subsampled). Anything libjpeg
// treats in a way not copied here (a damaged entropy segment, a misplaced restart marker, a
// missing table) makes the reader give up and leave the file to libjpeg.
#include "imglib/JpegDc.h"

#include "imglib/JpegEntropy.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>
#include <optional>

namespace imglib::detail {

namespace {

// Builds an eighth-size picture from the DC coefficients of a progressive JPEG, one coefficient a
// block and one block a pixel. The constructor of DcPicture allocates a zeroed plane for each
// component; read() then lends the picture to a DcScanReader, which walks the markers, gathers
// Huffman tables and quantisers, and writes the DC scans into those planes. Done means the walk
// reached the end marker, Fails that the data ran out or the scans were too many, Undecided that
// another decoder has to take the file. row() turns coefficients into grey or BGR on demand, so it
// needs a read() that ended in Done.
struct ScanComponent {
    int index = 0;
    int dcTable = 0;
    int acTable = 0;
};

// ss to se is the band of zigzag coefficients the scan carries. ah is 0 on a first pass, whose
// values arrive without their lowest al bits; otherwise the scan refines by one bit, from position
// ah down to al.
struct Scan {
    std::vector<ScanComponent> components;
    int ss = 0;
    int se = 0;
    int ah = 0;
    int al = 0;
};

} // namespace

// The walk over the file's markers and scans.
class DcScanReader {
public:
    DcScanReader(DcPicture& picture, int fd) : p_(picture), bytes_(fd) {}

    // The loop always holds the marker to handle next. A scan has no length, so scan() finds the
    // marker that follows it and hands it back; after any other segment the loop looks for the
    // next one itself.
    DcOutcome run() {
        if (sharedIds() || bytes_.get() != 0xFF || bytes_.get() != 0xD8)
            return DcOutcome::Undecided;
        int marker = bytes_.nextMarker();
        for (;;) {
            if (marker == NoByte)
                return DcOutcome::Fails;
            // Smoothing can be judged only here, because a later scan may still complete
            // coefficients that an earlier one left partial.
            if (marker == 0xD9)
                return smoothed() ? DcOutcome::Undecided : DcOutcome::Done;
            std::optional<DcOutcome> stop;
            if (marker == 0xDA) {
                stop = scan(marker);
            } else {
                stop = segment(marker);
                if (!stop)
                    marker = bytes_.nextMarker();
            }
            if (stop)
                return *stop;
        }
    }

private:
    // Scans name components by id; libjpeg's choice among equal ids is not copied.
    bool sharedIds() const {
        const auto& comps = p_.frame_.components;
        for (std::size_t i = 0; i < comps.size(); ++i)
            for (std::size_t j = i + 1; j < comps.size(); ++j)
                if (comps[i].id == comps[j].id)
                    return true;
        return false;
    }

    // A marker segment other than a scan; nothing when the walk goes on.
    std::optional<DcOutcome> segment(int marker) {
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            return std::nullopt; // stray restart markers and TEM carry nothing
        // The first frame header is skipped because its sizes and sampling already came in through
        // DcFrame. A second one falls through to the switch and ends the walk.
        if (marker == 0xC2 && !sawFrame_) {
            sawFrame_ = true;
            return skipSegment();
        }
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC)
            return skipSegment();
        // The length counts its own two bytes, hence the length - 2 passed to the table readers.
        const int length = bytes_.word();
        if (length == NoByte)
            return DcOutcome::Fails;
        bool ok = false;
        switch (marker) {
        case 0xC4:
            ok = readTables(length - 2);
            break;
        case 0xDB:
            ok = readQuantisers(length - 2);
            break;
        case 0xDD:
            // A restart definition holds one word, so its length is exactly 4. The interval counts
            // MCUs, and 0 means no restart markers.
            ok = length == 4;
            restartInterval_ = ok ? bytes_.word() : 0;
            ended_ = restartInterval_ == NoByte;
            break;
        default:
            return DcOutcome::Undecided; // a second frame, arithmetic coding, unknown markers
        }
        // Tested before ok: byte() supplies zeros past the end, so a truncated table can look
        // merely malformed, and it must count as a failure instead.
        if (ended_)
            return DcOutcome::Fails;
        return ok ? std::nullopt : std::optional(DcOutcome::Undecided);
    }

    std::optional<DcOutcome> skipSegment() {
        const int length = bytes_.word();
        if (length == NoByte)
            return DcOutcome::Fails;
        // Anything below 2 is malformed, and length - 2 would turn into a huge size_t in the skip.
        if (length < 2)
            return DcOutcome::Undecided;
        return bytes_.skip(std::size_t(length - 2)) ? std::nullopt
                                                    : std::optional(DcOutcome::Fails);
    }

    // Gives 0 once the data has ended and records that in ended_, so the parsers can read on
    // without testing each byte. Their callers must look at ended_ before they trust the result.
    int byte() {
        const int c = bytes_.get();
        ended_ = ended_ || c == NoByte;
        return c == NoByte ? 0 : c;
    }

    // One segment may hold several tables, each of 17 bytes (index and 16 counts) plus its
    // symbols. With 29 bytes and counts adding up to 12, 29 - 17 - 12 leaves 0 and the segment is
    // accepted; leftover bytes make it fail.
    bool readTables(int length) {
        while (length > 16) {
            const int index = byte();
            HuffmanTable t;
            int total = 0;
            for (int len = 1; len <= 16; ++len)
                total += t.counts[std::size_t(len)] = byte();
            length -= 17;
            // Checked before any symbol is read, so the loop below stays under index 256 and
            // inside the segment.
            if (total > 256 || total > length)
                return false;
            for (int i = 0; i < total; ++i)
                t.values[std::size_t(i)] = std::uint8_t(byte());
            length -= total;
            const int slot = index & 0x0F;
            // Bit 4 chooses AC over DC and the low nibble is the slot: 0x11 is AC table 1, while
            // 0x20 and 0x04 are refused.
            if ((index & ~0x10) > 3 || slot > 3)
                return false;
            // A later definition replaces the whole slot, so it applies from the next scan on;
            // tablesReady() derives the decoding form then.
            t.defined = true;
            (index & 0x10 ? ac_ : dc_)[std::size_t(slot)] = t;
        }
        return length == 0;
    }

    // Only the first entry of each table (the DC quantiser) matters here.
    bool readQuantisers(int length) {
        while (length > 0) {
            // A non-zero high nibble means 16-bit entries, so a table takes 1 + 128 bytes instead
            // of 1 + 64. Two narrow tables in one segment make a length of 130 here.
            const int n = byte();
            const bool wide = n >> 4 != 0;
            const int size = wide ? 128 : 64;
            if ((n & 0x0F) > 3 || length - 1 < size)
                return false;
            const int first = wide ? byte() << 8 | byte() : byte();
            for (int i = wide ? 2 : 1; i < size; ++i)
                byte();
            quant_[std::size_t(n & 0x0F)] = first;
            length -= 1 + size;
        }
        return length == 0;
    }

    // libjpeg's get_sos and its checks of the progression parameters.
    std::optional<Scan> readScanHeader() {
        const int length = bytes_.word();
        const int n = byte();
        // Two bytes of length, one of count, two for each component and three of parameters: 2n +
        // 6, so 12 for three components.
        if (length != n * 2 + 6 || n < 1 || n > 4)
            return std::nullopt;
        Scan s;
        for (int i = 0; i < n; ++i) {
            const int id = byte();
            const int tables = byte();
            const auto& comps = p_.frame_.components;
            int index = -1;
            for (int ci = 0; ci < int(comps.size()) && index < 0; ++ci) {
                // A component already listed in this scan is passed over, so an id named twice
                // finds no match the second time and the header is refused.
                const bool taken =
                    std::any_of(s.components.begin(), s.components.end(),
                                [&](const ScanComponent& c) { return c.index == ci; });
                if (comps[std::size_t(ci)].id == id && !taken)
                    index = ci;
            }
            if (index < 0)
                return std::nullopt;
            s.components.push_back({index, tables >> 4, tables & 0x0F});
        }
        s.ss = byte();
        s.se = byte();
        const int a = byte();
        s.ah = a >> 4;
        s.al = a & 0x0F;
        const bool dc = s.ss == 0;
        // A progressive scan carries either DC alone (ss and se both 0) or an AC band of a single
        // component within 1 to 63. A refinement must go down by exactly one bit: ah 2 requires al
        // 1.
        bool bad = dc ? s.se != 0 : (s.ss > s.se || s.se > 63 || n != 1);
        bad = bad || (s.ah != 0 && s.al != s.ah - 1) || s.al > 13;
        if (bad || ended_)
            return std::nullopt;
        return s;
    }

    bool latchQuantisers(const Scan& s) {
        for (const ScanComponent& c : s.components) {
            DcPicture::Plane& plane = p_.planes_[std::size_t(c.index)];
            // The quantiser in force at a component's first scan, DC or AC, stays with it; a table
            // redefined between scans does not change a component already latched.
            if (plane.latched)
                continue;
            const int slot = p_.frame_.components[std::size_t(c.index)].quantTable;
            if (slot < 0 || slot > 3 || quant_[std::size_t(slot)] < 0)
                return false;
            // libjpeg multiplies in 16 bits: a quantiser above 32767 wraps.
            plane.quant = std::int16_t(quant_[std::size_t(slot)]);
            plane.latched = true;
        }
        return true;
    }

    // Tables a scan needs, validated as libjpeg validates them at the scan's start.
    bool tablesReady(const Scan& s) {
        for (const ScanComponent& c : s.components) {
            const bool dc = s.ss == 0;
            if (dc && s.ah != 0)
                continue; // DC refinement needs no table
            const int slot = dc ? c.dcTable : c.acTable;
            if (slot > 3)
                return false;
            // This has to be a reference: derive() works on the stored table, the same one block()
            // decodes with. AC tables are checked too, although their scans are passed over, so
            // that an unusable one is still noticed.
            HuffmanTable& t = (dc ? dc_ : ac_)[std::size_t(slot)];
            if (!t.defined || !t.derive(dc))
                return false;
        }
        return true;
    }

    std::optional<DcOutcome> scan(int& marker) {
        // AC scans count as well, which bounds the work on a file that repeats scans without end.
        if (++scans_ > DcPicture::MaxScans)
            return DcOutcome::Fails;
        const std::optional<Scan> s = readScanHeader();
        // A header cut short also comes back empty, so the end of data is tested first to give
        // Fails rather than Undecided.
        if (ended_)
            return DcOutcome::Fails;
        if (!s || !latchQuantisers(*s) || !tablesReady(*s))
            return DcOutcome::Undecided;
        noteProgression(*s);
        BitReader bits(bytes_);
        if (s->ss == 0) {
            const bool ok = dcScan(*s, bits);
            // Checked whatever dcScan() returned, because running out of data can also be what
            // made it stop.
            if (bits.ended())
                return DcOutcome::Fails;
            if (!ok)
                return DcOutcome::Undecided;
            // The marker that ends the entropy data is taken from the bit reader, which may
            // already have consumed it from the byte stream.
            marker = bits.takeMarker();
            return std::nullopt;
        }
        // An AC scan is passed over whole, its restart markers with it.
        do
            marker = bytes_.nextMarker();
        while (marker >= 0xD0 && marker <= 0xD7);
        return std::nullopt;
    }

    void noteProgression(const Scan& s) {
        // Capped at 9 because smoothed() looks no further. A scan of coefficients 1 to 5 with al 2
        // sets those five entries to 2; a later refinement to al 1 lowers them.
        for (const ScanComponent& c : s.components)
            for (int k = s.ss; k <= std::min(s.se, 9); ++k)
                precision_[std::size_t(c.index)][std::size_t(k)] = s.al;
    }

    // libjpeg smooths the blocks of a file whose low coefficients are not all complete (its
    // progression stops early), estimating them from the neighbouring averages; the averages
    // then change too, so such files are left to it. It smooths only where every component has
    // at least a partial average.
    bool smoothed() const {
        bool incomplete = false;
        for (std::size_t i = 0; i < p_.frame_.components.size(); ++i) {
            const std::array<int, 10>& bits = precision_[i];
            if (bits[0] < 0)
                return false;
            // Both -1 (never sent) and a positive al count as incomplete, so a file with DC scans
            // alone is reported as smoothed. The DC entry itself is left out of this test.
            incomplete = incomplete ||
                         std::any_of(bits.begin() + 1, bits.end(), [](int al) { return al != 0; });
        }
        return incomplete;
    }

    bool block(const Scan& s, BitReader& in, int ci, const ScanComponent& c, std::int16_t& coef) {
        // A refinement sends one plain bit a block, put in at position al below what earlier scans
        // set: 40 with al 2 and a 1 bit becomes 44. Two's complement makes the same OR right for
        // negative values, -40 becoming -36.
        if (s.ah != 0) {
            int bit = 0;
            if (!in.bits(1, bit))
                return false;
            if (bit)
                coef = std::int16_t(coef | (1 << s.al));
            return true;
        }
        int size = 0;
        if (!dc_[std::size_t(c.dcTable)].decode(in, size))
            return false;
        int diff = 0;
        // size is the number of raw bits that follow, and 0 means the average equals the previous
        // one. extend() restores the sign as the JPEG standard codes it: size 3 with raw bits 2 is
        // -5.
        if (size != 0) {
            int raw = 0;
            if (!in.bits(size, raw))
                return false;
            diff = extend(raw, size);
        }
        int& last = last_[std::size_t(ci)];
        // Tested before the addition, since signed overflow is undefined. Such a file is given up
        // as Undecided.
        if ((last >= 0 && diff > INT_MAX - last) || (last < 0 && diff < INT_MIN - last))
            return false;
        last += diff;
        // The predictor is kept unshifted; only the stored coefficient is scaled by al, so -3 with
        // al 1 is stored as -6. The cast keeps the low 16 bits.
        coef = std::int16_t(static_cast<unsigned>(last) << s.al);
        return true;
    }

    // Before every MCU but the first of each interval, the restart marker that is due.
    bool restart(BitReader& in, long mcu) {
        // With an interval of 4, markers are due before MCUs 4, 8, 12 and so on.
        if (restartInterval_ == 0 || mcu == 0 || mcu % restartInterval_ != 0)
            return true;
        // The unused bits of the last byte are padding and must be dropped before the marker can
        // be taken.
        in.align();
        if (in.takeMarker() != 0xD0 + nextRestart_)
            return false;
        // Restart markers run from 0xD0 to 0xD7 and start over, and the predictors go back to 0
        // because the next differences are coded from there.
        nextRestart_ = (nextRestart_ + 1) & 7;
        last_.fill(0);
        return true;
    }

    bool dcScan(const Scan& s, BitReader& in) {
        last_.fill(0);
        nextRestart_ = 0;
        const DcFrame& f = p_.frame_;
        // In a scan of one component an MCU is a single block, and the padding blocks of the MCU
        // grid are not coded. A luma plane with h 2 in a 17-pixel-wide picture has 3 blocks a row
        // here, but 4 in an interleaved scan.
        if (s.components.size() == 1) {
            const ScanComponent& c = s.components[0];
            const DcComponent& fc = f.components[std::size_t(c.index)];
            DcPicture::Plane& plane = p_.planes_[std::size_t(c.index)];
            long mcu = 0;
            for (int by = 0; by < fc.blocksHigh; ++by)
                for (int bx = 0; bx < fc.blocksWide; ++bx, ++mcu) {
                    std::int16_t& coef = plane.coefficients[std::size_t(by) * plane.stride + bx];
                    if (!restart(in, mcu) || !block(s, in, c.index, c, coef))
                        return false;
                }
            return true;
        }
        // Rounded up to whole MCUs of 8 * maxH_ by 8 * maxV_ pixels: a width of 100 with maxH_ 2
        // gives 115 / 16 = 7.
        const int mcusWide = (f.width + 8 * p_.maxH_ - 1) / (8 * p_.maxH_);
        const int mcusHigh = (f.height + 8 * p_.maxV_ - 1) / (8 * p_.maxV_);
        int blocksInMcu = 0;
        for (const ScanComponent& c : s.components)
            blocksInMcu +=
                f.components[std::size_t(c.index)].h * f.components[std::size_t(c.index)].v;
        // Ten blocks is the standard's limit for an interleaved MCU.
        if (blocksInMcu > 10)
            return false;
        long mcu = 0;
        for (int my = 0; my < mcusHigh; ++my)
            for (int mx = 0; mx < mcusWide; ++mx, ++mcu) {
                if (!restart(in, mcu))
                    return false;
                for (const ScanComponent& c : s.components) {
                    const DcComponent& fc = f.components[std::size_t(c.index)];
                    DcPicture::Plane& plane = p_.planes_[std::size_t(c.index)];
                    for (int v = 0; v < fc.v; ++v)
                        for (int h = 0; h < fc.h; ++h) {
                            // MCU 3 of a component with h 2 fills columns 6 and 7. The stride
                            // covers whole MCUs, so padding blocks at the right edge have a place
                            // of their own.
                            const std::size_t at = std::size_t(my * fc.v + v) * plane.stride +
                                                   std::size_t(mx * fc.h + h);
                            if (!block(s, in, c.index, c, plane.coefficients[at]))
                                return false;
                        }
                }
            }
        return true;
    }

    DcPicture& p_;
    ByteReader bytes_;
    std::array<HuffmanTable, 4> dc_{};
    std::array<HuffmanTable, 4> ac_{};
    // The DC quantiser last read into each slot; -1 until one is defined, which latchQuantisers()
    // refuses.
    std::array<int, 4> quant_{-1, -1, -1, -1};
    // DC predictors by component index, not by position in the scan; cleared at the start of each
    // DC scan and at each restart.
    std::array<int, 4> last_{};
    int restartInterval_ = 0;
    int nextRestart_ = 0;
    int scans_ = 0;
    bool sawFrame_ = false;
    bool ended_ = false;
    // Per component, the precision (Al) of coefficients 0 to 9 in zigzag order as the last scan
    // that carried them left it; -1 before any did.
    std::array<std::array<int, 10>, 3> precision_{{{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                                   {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                                   {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}}};
};

namespace {

// libjpeg's 1 x 1 inverse DCT: an eighth of the dequantised DC, through its post-IDCT range
// table (which wraps at 1024 rather than clamping).
std::uint8_t average(std::int16_t coef, int quant) {
    // Adding 4 rounds the division by 8, and the mask folds negative values to the top of the
    // range. Coefficient 50 with quantiser 16 gives 100 and sample 228; -50 gives 924 and sample
    // 28; -100 gives 824, which lies in the band that becomes 0.
    const int value = ((int(coef) * quant + 4) >> 3) & 1023;
    if (value < 128)
        return std::uint8_t(value + 128);
    if (value < 512)
        return 255;
    return value < 896 ? 0 : std::uint8_t(value - 896);
}

// libjpeg's YCbCr to RGB tables.
struct ColourTables {
    std::array<int, 256> crR{}, cbB{};
    std::array<std::int32_t, 256> crG{}, cbG{};

    // Chroma is centred on 128, so entry 128 adds nothing. The red and blue offsets are rounded
    // here, while the two green parts keep their 16 fraction bits and are shifted after they are
    // added; the rounding half sits in cbG alone so that it counts once.
    ColourTables() {
        constexpr int Bits = 16;
        constexpr std::int32_t Half = std::int32_t(1) << (Bits - 1);
        const auto fix = [](double x) { return std::int32_t(x * (1 << Bits) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            crR[std::size_t(i)] = (fix(1.40200) * x + Half) >> Bits;
            cbB[std::size_t(i)] = (fix(1.77200) * x + Half) >> Bits;
            crG[std::size_t(i)] = -fix(0.71414) * x;
            cbG[std::size_t(i)] = -fix(0.34414) * x + Half;
        }
    }
};

std::uint8_t clampSample(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

} // namespace

// The planes come from calloc, so they must be released with free and not delete.
void DcPicture::Release::operator()(std::int16_t* p) const {
    std::free(p);
}

DcPicture::DcPicture(const DcFrame& frame) : frame_(frame) {
    for (const DcComponent& c : frame_.components) {
        maxH_ = std::max(maxH_, c.h);
        maxV_ = std::max(maxV_, c.v);
    }
    const int mcusWide = (frame_.width + 8 * maxH_ - 1) / (8 * maxH_);
    const int mcusHigh = (frame_.height + 8 * maxV_ - 1) / (8 * maxV_);
    for (const DcComponent& c : frame_.components) {
        Plane plane;
        // Room for both layouts: whole MCUs for interleaved scans, and the component's own block
        // count for scans of one component.
        plane.stride = std::max(mcusWide * c.h, c.blocksWide);
        const int rows = std::max(mcusHigh * c.v, c.blocksHigh);
        // Zeroing matters: refinement bits are ORed into these values, and a block that no scan
        // reaches reads as 0, which average() turns into mid-grey 128.
        void* zeroed = std::calloc(std::size_t(plane.stride) * std::size_t(rows), 2);
        if (zeroed == nullptr)
            throw std::bad_alloc();
        plane.coefficients.reset(static_cast<std::int16_t*>(zeroed));
        planes_.push_back(std::move(plane));
    }
}

// Tells the size of the planes without allocating them, for the memory estimate of a header-only
// job. A 4000 x 3000 picture with luma 2 x 2 and chroma 1 x 1 has 250 * 188 MCUs of 6 blocks,
// 564000 bytes in all.
std::size_t DcPicture::bytesFor(const DcFrame& frame) {
    int maxH = 1;
    int maxV = 1;
    for (const DcComponent& c : frame.components) {
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    const std::size_t mcus = std::size_t((frame.width + 8 * maxH - 1) / (8 * maxH)) *
                             std::size_t((frame.height + 8 * maxV - 1) / (8 * maxV));
    std::size_t blocks = 0;
    for (const DcComponent& c : frame.components)
        blocks += mcus * std::size_t(c.h * c.v);
    return blocks * sizeof(std::int16_t);
}

DcOutcome DcPicture::read(int fd) {
    return DcScanReader(*this, fd).run();
}

void DcPicture::row(int y, std::uint8_t* out) const {
    const int w = width();
    std::array<const std::int16_t*, 3> rows{};
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        // A subsampled component repeats its rows without interpolation: with v 1 and maxV_ 2,
        // output rows 4 and 5 both read block row 2. sample() does the same across columns.
        const int by = y * frame_.components[i].v / maxV_;
        rows[i] = planes_[i].coefficients.get() + std::size_t(by) * planes_[i].stride;
    }
    const auto sample = [&](std::size_t i, int x) {
        return average(rows[i][x * frame_.components[i].h / maxH_], planes_[i].quant);
    };
    // One plane writes one byte a pixel. The code after this reads three planes, so a frame must
    // have one component or three, as dcFrame() ensures.
    if (planes_.size() == 1) {
        for (int x = 0; x < w; ++x)
            out[x] = sample(0, x);
        return;
    }
    // Built on the first colour row and shared by later calls; the language makes this
    // initialisation thread-safe.
    static const ColourTables t;
    for (int x = 0; x < w; ++x, out += 3) {
        const int a = sample(0, x);
        const int b = sample(1, x);
        const int c = sample(2, x);
        if (frame_.rgb) {
            out[0] = std::uint8_t(c);
            out[1] = std::uint8_t(b);
            out[2] = std::uint8_t(a);
            continue;
        }
        out[0] = clampSample(a + t.cbB[std::size_t(b)]);
        // The green parts are added before the shift so that they are rounded together; with both
        // chroma samples at 128 the sum is just the half, which shifts to 0 and leaves the luma as
        // it is.
        out[1] = clampSample(a + int((t.cbG[std::size_t(b)] + t.crG[std::size_t(c)]) >> 16));
        out[2] = clampSample(a + t.crR[std::size_t(c)]);
    }
}

} // namespace imglib::detail
