#include "imglib/ColourProfile.h"

#include "imglib/ColourProfileShaper.h"
#include "platform/Cores.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <lcms2.h>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace imglib::colour {

struct Transform {
    cmsHTRANSFORM handle = nullptr; // none for grey levels, which go through the table
    std::size_t inBytes = 0;
    std::size_t outBytes = 0;
    // Grey levels: the first `tabled` samples of each pixel looked up, the others kept.
    std::array<std::uint8_t, 256> table{};
    std::size_t tabled = 0;
    std::unique_ptr<Shaper> shaper; // between matrix-shaper profiles, in place of the handle

    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    ~Transform() {
        if (handle)
            cmsDeleteTransform(handle);
    }
};

namespace {

constexpr int CachedTransforms = 16;
constexpr std::int64_t HelpedPixels = 1 << 20; // below this, threads cost more than they save
constexpr int BandRows = 16;
constexpr unsigned MaxHelpers = 4;

struct ProfileCloser {
    void operator()(void* p) const {
        if (p)
            cmsCloseProfile(p);
    }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct LayoutInfo {
    cmsUInt32Number format;
    cmsColorSpaceSignature space;
    std::size_t bytes;
};

LayoutInfo infoOf(Layout layout) {
    switch (layout) {
    case Layout::Bgr:
        return {TYPE_BGR_8, cmsSigRgbData, 3};
    case Layout::Rgb:
        return {TYPE_RGB_8, cmsSigRgbData, 3};
    case Layout::Rgba:
        return {TYPE_RGBA_8, cmsSigRgbData, 4};
    case Layout::MonoRgb:
        return {TYPE_RGB_8, cmsSigRgbData, 3};
    case Layout::MonoRgba:
        return {TYPE_RGBA_8, cmsSigRgbData, 4};
    case Layout::Bgrx:
        return {TYPE_BGRA_8, cmsSigRgbData, 4};
    case Layout::Grey:
        return {TYPE_GRAY_8, cmsSigGrayData, 1};
    case Layout::Cmyk:
        return {TYPE_CMYK_8, cmsSigCmykData, 4};
    case Layout::CmykInverted:
        return {TYPE_CMYK_8_REV, cmsSigCmykData, 4};
    case Layout::Lab:
        return {TYPE_Lab_8, cmsSigLabData, 3};
    }
    return {TYPE_RGB_8, cmsSigRgbData, 3};
}

// The places of the colours in layouts of RGB samples.
std::optional<RgbPlaces> rgbPlaces(Layout l) {
    switch (l) {
    case Layout::Bgr:
        return RgbPlaces{3, 2, 1, 0};
    case Layout::Rgb:
    case Layout::MonoRgb:
        return RgbPlaces{3, 0, 1, 2};
    case Layout::Rgba:
    case Layout::MonoRgba:
        return RgbPlaces{4, 0, 1, 2};
    case Layout::Bgrx:
        return RgbPlaces{4, 2, 1, 0};
    default:
        return std::nullopt;
    }
}

bool outputLayout(Layout l) {
    return l == Layout::Bgr || l == Layout::Rgb || l == Layout::Rgba || l == Layout::Bgrx ||
           l == Layout::Grey || l == Layout::MonoRgb || l == Layout::MonoRgba;
}

bool mono(Layout l) {
    return l == Layout::MonoRgb || l == Layout::MonoRgba;
}

// Layouts whose profiles are grey ones.
bool greyKind(Layout l) {
    return l == Layout::Grey || mono(l);
}

// sRGB's tone curve as an ICC parametric curve of type 4.
cmsToneCurve* srgbCurve() {
    const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

// What the converted samples are in: sRGB, or a grey on sRGB's tone curve.
Profile outputProfile(Layout out) {
    if (!greyKind(out))
        return Profile(cmsCreate_sRGBProfile());
    cmsToneCurve* curve = srgbCurve();
    Profile p(curve ? cmsCreateGrayProfile(cmsD50_xyY(), curve) : nullptr);
    if (curve)
        cmsFreeToneCurve(curve);
    return p;
}

// Samples in the layout that cover its colours: a grid of colours, or a grey ramp.
std::vector<std::uint8_t> probeSamples(const LayoutInfo& info, std::size_t& count) {
    std::vector<std::uint8_t> s;
    if (info.bytes == 1) {
        for (int v = 0; v < 256; ++v)
            s.push_back(std::uint8_t(v));
        count = 256;
        return s;
    }
    constexpr int Steps[] = {0, 1, 8, 32, 64, 96, 128, 160, 192, 224, 250, 255};
    count = 0;
    for (int a : Steps)
        for (int b : Steps)
            for (int c : Steps) {
                s.insert(s.end(), {std::uint8_t(a), std::uint8_t(b), std::uint8_t(c)});
                if (info.bytes == 4)
                    s.push_back(255);
                ++count;
            }
    return s;
}

// Whether a transform between two layouts of one kind leaves every sample within a level.
bool nearlyIdentity(const Transform& t, const LayoutInfo& info) {
    std::size_t count = 0;
    const std::vector<std::uint8_t> in = probeSamples(info, count);
    std::vector<std::uint8_t> out(in.size());
    cmsDoTransform(t.handle, in.data(), out.data(), cmsUInt32Number(count));
    for (std::size_t i = 0; i < in.size(); ++i)
        if (std::abs(int(in[i]) - int(out[i])) > 1)
            return false;
    return true;
}

// Whether the tables give the colours of lcms2's floating-point transform within a level, on a
// grid of colours. (lcms2's own 8-bit path is up to three levels off near black where the target
// has a pure gamma curve.)
bool agrees(const Profile& source, const Profile& target, const Shaper& s, const LayoutInfo& info,
            RgbPlaces places) {
    const cmsHTRANSFORM exact =
        cmsCreateTransform(source.get(), TYPE_RGB_DBL, target.get(), TYPE_RGB_DBL,
                           INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (!exact)
        return false;
    std::size_t count = 0;
    const std::vector<std::uint8_t> in = probeSamples(info, count);
    std::vector<std::uint8_t> ours(in.size());
    s.convert(in.data(), ours.data(), count);
    const std::size_t at[3] = {places.red, places.green, places.blue};
    std::vector<double> rgb(3 * count), want(3 * count);
    for (std::size_t i = 0; i < 3 * count; ++i)
        rgb[i] = in[i / 3 * places.bytes + at[i % 3]] / 255.0;
    cmsDoTransform(exact, rgb.data(), want.data(), cmsUInt32Number(count));
    cmsDeleteTransform(exact);
    for (std::size_t i = 0; i < 3 * count; ++i) {
        const double level = want[i] > 0 ? std::min(want[i], 1.0) * 255 : 0; // NaN as 0
        if (std::abs(std::lround(level) - ours[i / 3 * places.bytes + at[i % 3]]) > 1)
            return false;
    }
    return true;
}

// Grey levels from a grey profile into sRGB's grey, as a table of every level: without lcms2's
// coarse 8-bit curves (levels off in steep dark tones) and at the cost of a look-up. Null when
// lcms2 refuses it or it changes nothing.
std::shared_ptr<const Transform> greyTable(const Profile& source, std::size_t pixelBytes) {
    const Profile target = outputProfile(Layout::Grey);
    if (!target || cmsGetColorSpace(source.get()) != cmsSigGrayData)
        return nullptr;
    const cmsHTRANSFORM h = cmsCreateTransform(source.get(), TYPE_GRAY_8, target.get(), TYPE_GRAY_8,
                                               INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    if (!h)
        return nullptr;
    auto t = std::make_shared<Transform>();
    std::array<std::uint8_t, 256> levels;
    for (int v = 0; v < 256; ++v)
        levels[std::size_t(v)] = std::uint8_t(v);
    cmsDoTransform(h, levels.data(), t->table.data(), 256);
    cmsDeleteTransform(h);
    bool same = true;
    for (int v = 0; v < 256; ++v)
        same = same && std::abs(int(t->table[std::size_t(v)]) - v) <= 1;
    if (same)
        return nullptr;
    t->inBytes = t->outBytes = pixelBytes;
    t->tabled = std::min<std::size_t>(pixelBytes, 3);
    return t;
}

// The transform from `source` (or into `target`, for the display) between the layouts; null when
// lcms2 refuses it, the profiles do not fit the layouts, or it would change nothing.
std::shared_ptr<const Transform> makeTransform(Profile source, Profile target, Layout in,
                                               Layout out) {
    if (!source || !target || !outputLayout(out))
        return nullptr;
    if (greyKind(in) && in == out && cmsGetColorSpace(source.get()) == cmsSigGrayData)
        return greyTable(source, infoOf(in).bytes);
    const LayoutInfo from = infoOf(in);
    const LayoutInfo to = infoOf(out);
    if (cmsGetColorSpace(source.get()) != from.space || cmsGetColorSpace(target.get()) != to.space)
        return nullptr;
    cmsUInt32Number flags = cmsFLAGS_NOCACHE; // shared by threads
    if (from.bytes == 4 && to.bytes == 4 && from.space == cmsSigRgbData)
        flags |= cmsFLAGS_COPY_ALPHA;
    if (in == Layout::Lab) // the coarse table lcms2 would make of it is levels off
        flags |= cmsFLAGS_HIGHRESPRECALC;
    auto t = std::make_shared<Transform>();
    t->handle = cmsCreateTransform(source.get(), from.format, target.get(), to.format,
                                   INTENT_PERCEPTUAL, flags);
    t->inBytes = from.bytes;
    t->outBytes = to.bytes;
    if (!t->handle)
        return nullptr;
    if (in == out && nearlyIdentity(*t, from))
        return nullptr;
    if (const std::optional<RgbPlaces> places = in == out ? rgbPlaces(in) : std::nullopt) {
        std::unique_ptr<Shaper> s = Shaper::make(source.get(), target.get(), *places);
        if (s && agrees(source, target, *s, from, *places))
            t->shaper = std::move(s);
    }
    return t;
}

// The transforms made so far, the latest used first; a key is what the transform was made from.
class TransformCache {
public:
    template <class Make>
    std::shared_ptr<const Transform> get(const std::vector<std::uint8_t>& key, Make make) {
        std::lock_guard lock(mutex_);
        for (auto i = entries_.begin(); i != entries_.end(); ++i)
            if (i->key == key) {
                entries_.splice(entries_.begin(), entries_, i);
                return i->transform;
            }
        entries_.push_front({key, make()});
        if (entries_.size() > CachedTransforms)
            entries_.pop_back();
        return entries_.front().transform;
    }

private:
    struct Entry {
        std::vector<std::uint8_t> key;
        std::shared_ptr<const Transform> transform;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
};

TransformCache& cache() {
    static TransformCache c;
    return c;
}

enum class Kind : std::uint8_t { Icc, Gamma, CodePoints, Lab, Display };

std::vector<std::uint8_t> keyOf(Kind kind, Layout in, Layout out, const void* data,
                                std::size_t size) {
    std::vector<std::uint8_t> key{std::uint8_t(kind), std::uint8_t(in), std::uint8_t(out)};
    const auto* p = static_cast<const std::uint8_t*>(data);
    key.resize(3 + size);
    if (size > 0)
        std::memcpy(key.data() + 3, p, size);
    return key;
}

Profile openProfile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 132 || bytes.size() > 0xFFFFFFFFu)
        return nullptr;
    return Profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

// An RGB profile of the primaries and one tone curve for all three channels; grey layouts get a
// grey profile of the curve alone.
Profile rgbProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve,
                   Layout layout) {
    if (!curve)
        return nullptr;
    Profile p;
    if (greyKind(layout)) {
        p.reset(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    } else {
        cmsToneCurve* curves[3] = {curve, curve, curve};
        p.reset(cmsCreateRGBProfile(&white, &primaries, curves));
    }
    cmsFreeToneCurve(curve);
    return p;
}

struct CodedPrimaries {
    int code;
    cmsCIExyYTRIPLE rgb;
    cmsCIExyY white;
};

constexpr cmsCIExyY D65{0.3127, 0.3290, 1};

// The primaries of H.273 that pictures are made with; 1 (sRGB's) needs no conversion.
constexpr CodedPrimaries KnownPrimaries[] = {
    {1, {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, D65},
    {4, {{0.67, 0.33, 1}, {0.21, 0.71, 1}, {0.14, 0.08, 1}}, {0.310, 0.316, 1}},
    {5, {{0.64, 0.33, 1}, {0.29, 0.60, 1}, {0.15, 0.06, 1}}, D65},
    {6, {{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}}, D65},
    {7, {{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}}, D65},
    {9, {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}}, D65},
    {11, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, {0.314, 0.351, 1}},
    {12, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, D65},
};

// The tone curve of an H.273 transfer; null for unknown and high dynamic range ones. The
// BT.709 family is taken as sRGB's curve, as displays show such pictures.
cmsToneCurve* codedCurve(int transfer) {
    switch (transfer) {
    case 1:
    case 6:
    case 13:
    case 14:
    case 15:
        return srgbCurve();
    case 4:
        return cmsBuildGamma(nullptr, 2.2);
    case 5:
        return cmsBuildGamma(nullptr, 2.8);
    case 8:
        return cmsBuildGamma(nullptr, 1.0);
    default:
        return nullptr;
    }
}

bool near(const cmsCIExyY& a, const cmsCIExyY& b) {
    return std::abs(a.x - b.x) < 0.01 && std::abs(a.y - b.y) < 0.01;
}

bool nearSrgb(const cmsCIExyY& white, const cmsCIExyYTRIPLE& p) {
    const cmsCIExyYTRIPLE& srgb = KnownPrimaries[0].rgb;
    return near(white, D65) && near(p.Red, srgb.Red) && near(p.Green, srgb.Green) &&
           near(p.Blue, srgb.Blue);
}

// Threads beside the caller's: one fewer than the cores the process may use (more threads than
// cores slow the decoder they work beside).
unsigned helperCount() {
    return std::clamp(platform::usableCores() - 1, 1u, MaxHelpers);
}

} // namespace

Conversion Conversion::fromIcc(std::span<const std::uint8_t> profile, Layout in, Layout out) {
    if (profile.empty())
        return {};
    return Conversion(cache().get(keyOf(Kind::Icc, in, out, profile.data(), profile.size()), [&] {
        return makeTransform(openProfile(profile), outputProfile(out), in, out);
    }));
}

Conversion Conversion::fromGamma(double exponent, const Chromaticities* c, Layout layout) {
    if (!(exponent >= 0.2 && exponent <= 5))
        return {};
    cmsCIExyY white = D65;
    cmsCIExyYTRIPLE primaries = KnownPrimaries[0].rgb;
    if (c) {
        white = {c->white[0], c->white[1], 1};
        primaries = {
            {c->red[0], c->red[1], 1}, {c->green[0], c->green[1], 1}, {c->blue[0], c->blue[1], 1}};
    }
    if (std::abs(exponent - 2.2) < 0.02 && nearSrgb(white, primaries))
        return {};
    double key[9] = {exponent,          white.x,          white.y,
                     primaries.Red.x,   primaries.Red.y,  primaries.Green.x,
                     primaries.Green.y, primaries.Blue.x, primaries.Blue.y};
    return Conversion(cache().get(keyOf(Kind::Gamma, layout, layout, key, sizeof key), [&] {
        Profile source = rgbProfile(white, primaries, cmsBuildGamma(nullptr, exponent), layout);
        return makeTransform(std::move(source), outputProfile(layout), layout, layout);
    }));
}

Conversion Conversion::fromCodePoints(int primaries, int transfer, Layout layout) {
    const CodedPrimaries* known = nullptr;
    for (const CodedPrimaries& p : KnownPrimaries)
        if (p.code == primaries)
            known = &p;
    // Unspecified primaries (2) are taken as sRGB's.
    if (primaries == 2)
        known = &KnownPrimaries[0];
    if (!known)
        return {};
    if (transfer == 2)
        transfer = 13;
    const int key[2] = {known->code, transfer};
    return Conversion(cache().get(keyOf(Kind::CodePoints, layout, layout, key, sizeof key), [&] {
        cmsToneCurve* curve = codedCurve(transfer);
        Profile source = rgbProfile(known->white, known->rgb, curve, layout);
        return makeTransform(std::move(source), outputProfile(layout), layout, layout);
    }));
}

Conversion Conversion::fromLab(Layout out) {
    return Conversion(cache().get(keyOf(Kind::Lab, Layout::Lab, out, nullptr, 0), [&] {
        return makeTransform(Profile(cmsCreateLab4Profile(nullptr)), outputProfile(out),
                             Layout::Lab, out);
    }));
}

Conversion Conversion::toDisplay(std::span<const std::uint8_t> profile, Layout layout) {
    if (profile.empty())
        return {};
    return Conversion(
        cache().get(keyOf(Kind::Display, layout, layout, profile.data(), profile.size()), [&] {
            return makeTransform(outputProfile(layout), openProfile(profile), layout, layout);
        }));
}

void Conversion::convert(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) const {
    if (!transform_ || count == 0)
        return;
    const Transform& t = *transform_;
    if (t.shaper) {
        t.shaper->convert(src, dst, count);
        return;
    }
    if (t.handle) {
        cmsDoTransform(t.handle, src, dst, cmsUInt32Number(count));
        return;
    }
    if (src != dst)
        std::memcpy(dst, src, count * t.inBytes);
    for (std::size_t i = 0; i < count; ++i, dst += t.inBytes)
        for (std::size_t c = 0; c < t.tabled; ++c)
            dst[c] = t.table[dst[c]];
}

void Conversion::convertRows(std::uint8_t* first, std::ptrdiff_t stride, int rows,
                             int width) const {
    if (!transform_ || rows <= 0 || width <= 0)
        return;
    const auto convertRange = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            convert(first + y * stride, std::size_t(width));
    };
    const unsigned bands =
        std::int64_t(rows) * width < HelpedPixels ? 1 : std::min(helperCount() + 1, unsigned(rows));
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < bands; ++i)
        helpers.emplace_back(convertRange, int(rows * std::int64_t(i) / bands),
                             int(rows * std::int64_t(i + 1) / bands));
    convertRange(0, int(rows / std::int64_t(bands)));
}

struct RowPipeline::Helpers {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<std::uint8_t*>> bands;
    bool ending = false;
    std::vector<std::thread> threads; // last: started once everything above is there
};

RowPipeline::RowPipeline(Conversion conversion, int width, int height)
    : conversion_(std::move(conversion)), width_(width) {
    band_.reserve(BandRows);
    if (!conversion_ || std::int64_t(width) * height < HelpedPixels)
        return;
    helpers_ = std::make_unique<Helpers>();
    Helpers& h = *helpers_;
    const auto work = [&h, c = conversion_, width] {
        std::unique_lock lock(h.mutex);
        for (;;) {
            h.wake.wait(lock, [&h] { return h.ending || !h.bands.empty(); });
            if (h.bands.empty())
                return;
            const std::vector<std::uint8_t*> band = std::move(h.bands.front());
            h.bands.pop_front();
            lock.unlock();
            for (std::uint8_t* row : band)
                c.convert(row, std::size_t(width));
            lock.lock();
        }
    };
    try {
        for (unsigned i = 0; i < helperCount(); ++i)
            h.threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No threads to be had: the rows are converted at once on the decoder's thread.
    }
    if (h.threads.empty())
        helpers_.reset();
}

RowPipeline::~RowPipeline() {
    finish();
}

void RowPipeline::add(std::uint8_t* row) {
    if (!conversion_)
        return;
    if (!helpers_) {
        conversion_.convert(row, std::size_t(width_));
        return;
    }
    band_.push_back(row);
    if (band_.size() == BandRows)
        dispatch();
}

void RowPipeline::dispatch() {
    {
        std::lock_guard lock(helpers_->mutex);
        helpers_->bands.push_back(std::move(band_));
    }
    helpers_->wake.notify_one();
    band_.clear();
    band_.reserve(BandRows);
}

void RowPipeline::finish() {
    if (!helpers_)
        return;
    if (!band_.empty())
        dispatch();
    Helpers& h = *helpers_;
    // The decoder's thread, done with its rows, converts bands that are left rather than wait.
    for (;;) {
        std::vector<std::uint8_t*> band;
        {
            std::lock_guard lock(h.mutex);
            if (h.bands.empty()) {
                h.ending = true;
                break;
            }
            band = std::move(h.bands.front());
            h.bands.pop_front();
        }
        for (std::uint8_t* row : band)
            conversion_.convert(row, std::size_t(width_));
    }
    h.wake.notify_all();
    for (std::thread& t : h.threads)
        t.join();
    helpers_.reset();
}

} // namespace imglib::colour
