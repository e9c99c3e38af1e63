/*
 * Keeps bitmaps, pens, brushes, palettes and device contexts in one handle table and carries out
 * GDI calls on pixel surfaces in memory. A call looks up its handles, checks their kinds and
 * passes the pixel work to the raster or DIB functions. A DC holds the handles of its selected
 * objects and a pointer to its surface, either the selected bitmap's or one owned outside. Before
 * an object is deleted, a stock object takes its place in the DCs, so a selected pen, brush or
 * palette can be looked up without a null test. Outside surfaces must be reported through
 * forgetSurface before they go.
 */
#include "platform/Gdi.h"

#include "platform/DibPixels.h"
#include "platform/Raster.h"
#include "platform/SpareBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace platform {

// Pen, brush and palette name existing objects from creation on: selecting checks the handle, and
// deleting puts a stock object in its place. Bitmap stays 0 in a DC on an outside surface. Target
// may be null, and then drawing has no effect.
struct Gdi::Dc {
    Surface* target = nullptr; // the selected bitmap's surface, or the outside surface
    bool memory = false;
    Handle bitmap = 0;
    Handle pen = 0;
    Handle brush = 0;
    Handle palette = 0;
    int rop2 = R2_COPYPEN;
    Point position;
};

// One type for every kind of object; kind tells which of the fields count. The table holds objects
// by pointer, so a DC's target, which points into a bitmap object, stays valid when the table
// grows.
struct Gdi::Object {
    enum class Kind { Bitmap, Pen, Brush, Palette, Dc } kind;
    bool stock = false;
    Surface surface;                   // bitmap
    int style = PS_SOLID;              // pen; PS_NULL also marks the hollow brush
    int width = 1;                     // pen
    ColorRef colour = 0;               // pen, brush
    std::vector<PaletteEntry> entries; // palette
    Dc dc;                             // DC
    SpareBlocks spareBlocks;           // stock bitmap only

    explicit Object(Kind k) : kind(k) {}
};

namespace {

// The 20 colours every palette screen reserves, in the system palette's first and last ten.
constexpr std::uint32_t StaticColours[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
    0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
    0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF}; // 0xRRGGBB

// Splits 0xRRGGBB into its bytes: 0xA6CAF0 gives red 166, green 202 and blue 240, with the flags
// 0.
PaletteEntry entryOf(std::uint32_t rgb) {
    return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 0};
}

} // namespace

Gdi::Gdi() : systemPalette_(256) {
    // The first ten colours go to entries 0 to 9 and the last ten to 246 to 255; for i = 9 these
    // are entry 9 (0xA6CAF0) and entry 255 (white). The 236 entries between keep their initial
    // value until setSystemPalette fills them.
    for (int i = 0; i < 10; ++i) {
        systemPalette_[std::size_t(i)] = entryOf(StaticColours[i]);
        systemPalette_[std::size_t(246 + i)] = entryOf(StaticColours[10 + i]);
    }
    const auto stock = [this](Object::Kind kind, int style, ColorRef colour) {
        auto o = std::make_unique<Object>(kind);
        // The mark makes deleteObject refuse the object, so that it can serve as a replacement for
        // deleted ones as long as the Gdi lives.
        o->stock = true;
        o->style = style;
        o->colour = colour;
        return add(std::move(o));
    };
    stock_[WHITE_BRUSH] = stock(Object::Kind::Brush, PS_SOLID, 0xFFFFFF);
    stock_[BLACK_BRUSH] = stock(Object::Kind::Brush, PS_SOLID, 0);
    stock_[NULL_BRUSH] = stock(Object::Kind::Brush, PS_NULL, 0);
    stock_[WHITE_PEN] = stock(Object::Kind::Pen, PS_SOLID, 0xFFFFFF);
    stock_[BLACK_PEN] = stock(Object::Kind::Pen, PS_SOLID, 0);
    stock_[NULL_PEN] = stock(Object::Kind::Pen, PS_NULL, 0);
    auto palette = std::make_unique<Object>(Object::Kind::Palette);
    palette->stock = true;
    for (std::uint32_t c : StaticColours)
        palette->entries.push_back(entryOf(c));
    stock_[DEFAULT_PALETTE] = add(std::move(palette));
    auto bitmap = std::make_unique<Object>(Object::Kind::Bitmap);
    bitmap->stock = true;
    // A memory DC draws on this single pixel until a bitmap is selected, and again after its
    // bitmap is deleted. The object also keeps the spare pixel blocks, so it must exist before the
    // first bitmap is created.
    bitmap->surface = Surface(1, 1);
    stockBitmap_ = add(std::move(bitmap));
}

Gdi::~Gdi() = default;

Handle Gdi::add(std::unique_ptr<Object> object) {
    // 0 means failure to the callers, so it is not given out. The test for taken handles matters
    // once the counter has wrapped round and meets objects that still live.
    while (nextHandle_ == 0 || objects_.count(nextHandle_))
        ++nextHandle_;
    const Handle h = nextHandle_++;
    objects_.emplace(h, std::move(object));
    return h;
}

Gdi::Object* Gdi::find(Handle h) {
    const auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : it->second.get();
}

const Gdi::Object* Gdi::find(Handle h) const {
    const auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : it->second.get();
}

// A handle of another kind is treated like an unknown one, so callers need only one test for null.
Gdi::Dc* Gdi::findDc(Handle h) {
    Object* o = find(h);
    return o && o->kind == Object::Kind::Dc ? &o->dc : nullptr;
}

const Gdi::Dc* Gdi::findDc(Handle h) const {
    const Object* o = find(h);
    return o && o->kind == Object::Kind::Dc ? &o->dc : nullptr;
}

// --- Screen ---------------------------------------------------------------------------------

void Gdi::setScreenBits(int bits) {
    screenBits_ = bits;
}

int Gdi::getDeviceCaps(Handle dc, int index) const {
    if (!findDc(dc))
        return 0;
    // Only a screen of 8 bits has a palette. The other depths report no palette size and -1
    // colours, which in GDI stands for more than the number can tell.
    const bool palettes = screenBits_ == 8;
    switch (index) {
    case BITSPIXEL:
        return screenBits_;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return palettes ? 20 : -1;
    case RASTERCAPS:
        return palettes ? RC_PALETTE : 0;
    case SIZEPALETTE:
        return palettes ? 256 : 0;
    case NUMRESERVED:
        return palettes ? 20 : 0;
    default:
        return 0;
    }
}

void Gdi::setSystemPalette(std::span<const PaletteEntry> entries) {
    // A longer list is cut at 256 entries; a shorter one changes only the first entries and leaves
    // the rest.
    const std::size_t n = std::min<std::size_t>(entries.size(), systemPalette_.size());
    std::copy_n(entries.begin(), n, systemPalette_.begin());
}

unsigned Gdi::getSystemPaletteEntries(Handle dc, unsigned start, unsigned count,
                                      PaletteEntry* out) const {
    if (!findDc(dc) || screenBits_ != 8)
        return 0;
    // Without a buffer the call asks for the size of the palette, whatever start and count say.
    if (!out)
        return unsigned(systemPalette_.size());
    if (start >= systemPalette_.size())
        return 0;
    // Clips the range at the end of the palette: start 250 with count 20 copies 6 entries.
    const unsigned n = std::min<unsigned>(count, unsigned(systemPalette_.size()) - start);
    std::copy_n(systemPalette_.begin() + start, n, out);
    return n;
}

// --- Bitmaps --------------------------------------------------------------------------------

Handle Gdi::createDIBitmap(Handle, const BitmapInfoHeader& header, std::uint32_t init,
                           std::span<const std::uint8_t> bits, const BitmapInfo& info,
                           std::uint32_t usage) {
    const auto layout = dibLayout(header);
    if (!layout || usage != DIB_RGB_COLORS)
        return 0;
    try {
        auto o = std::make_unique<Object>(Object::Kind::Bitmap);
        // Without CBM_INIT the bits are not looked at, and the bitmap only gets its size from the
        // header. Run-length data can skip pixels, so it does not count as setting them all. The
        // row count comes from a division, which cannot overflow: with 12 bytes a row and 10 rows,
        // 120 bytes are whole, while 119 give 9 rows and are not.
        const bool initialised = (init & CBM_INIT) != 0;
        // Uncompressed rows that are all there set every pixel.
        const bool whole = initialised && layout->compression != BI_RLE4 &&
                           layout->compression != BI_RLE8 &&
                           bits.size() / layout->rowBytes >= std::size_t(layout->height);
        o->surface = find(stockBitmap_)->spareBlocks.surface(layout->width, layout->height, whole);
        // On a decoding error the object goes away here, before it has been given a handle.
        if (initialised && decodeDibScans(info, bits, 0, layout->height, o->surface) < 0)
            return 0;
        return add(std::move(o));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

Handle Gdi::createCompatibleBitmap(Handle, int width, int height) {
    // Sizes of zero or less become 1, so a request for 0 by 50 gives a bitmap of 1 by 50.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The product is taken in 64 bits: 70000 by 70000 is 4900000000, which an int could not hold.
    if (std::int64_t(width) * height > MaxBitmapPixels)
        return 0;
    try {
        auto o = std::make_unique<Object>(Object::Kind::Bitmap);
        o->surface = find(stockBitmap_)->spareBlocks.surface(width, height);
        return add(std::move(o));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

Handle Gdi::copyBitmap(Handle bitmap) {
    const Surface* from = bitmapSurface(bitmap);
    if (!from || from->pixels.empty())
        return 0;
    try {
        auto o = std::make_unique<Object>(Object::Kind::Bitmap);
        Surface& to = o->surface;
        to = find(stockBitmap_)->spareBlocks.surface(from->width, from->height, true);
        // Each band covers the rows from first up to, but not including, end and goes to the same
        // place in the copy. One std::copy per band relies on the rows lying one after another
        // without gaps.
        forRowBands(from->height, std::size_t(from->width), [&](int first, int end) {
            std::copy(from->row(first), from->row(end), to.row(first));
        });
        return add(std::move(o));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Takes over a finished surface as it is, without the size limits that createCompatibleBitmap
// applies.
Handle Gdi::adoptBitmap(Surface surface) {
    auto o = std::make_unique<Object>(Object::Kind::Bitmap);
    o->surface = std::move(surface);
    return add(std::move(o));
}

Surface* Gdi::bitmapSurface(Handle bitmap) {
    Object* o = find(bitmap);
    return o && o->kind == Object::Kind::Bitmap ? &o->surface : nullptr;
}

const Surface* Gdi::bitmapSurface(Handle bitmap) const {
    const Object* o = find(bitmap);
    return o && o->kind == Object::Kind::Bitmap ? &o->surface : nullptr;
}

int Gdi::setDIBits(Handle, Handle bitmap, unsigned start, unsigned lines,
                   std::span<const std::uint8_t> bits, const BitmapInfo& info,
                   std::uint32_t usage) {
    Surface* s = bitmapSurface(bitmap);
    // The decoder takes start as an int, so a value above 0x7FFFFFFF is refused here instead of
    // turning negative. A line count that large is cut to the limit, since it can only mean all
    // the rest.
    if (!s || usage != DIB_RGB_COLORS || start > 0x7FFFFFFFu)
        return 0;
    const int n = decodeDibScans(info, bits, int(start), int(std::min(lines, 0x7FFFFFFFu)), *s);
    // The decoder reports an error as a negative number; callers get 0 rows instead.
    return std::max(n, 0);
}

int Gdi::getDIBits(Handle dc, Handle bitmap, unsigned start, unsigned lines,
                   std::span<std::uint8_t> bits, BitmapInfo& info, std::uint32_t usage) {
    const Surface* s = bitmapSurface(bitmap);
    if (!s || usage != DIB_RGB_COLORS || start > 0x7FFFFFFFu)
        return 0;
    BitmapInfoHeader& h = info.bmiHeader;
    // First form of query: no buffer and a bit count of 0. The header is filled with the bitmap's
    // size and the screen's format, 8 bits on a palette screen and 32 otherwise. The code below
    // then goes on with this header as if the caller had set it.
    if (bits.empty() && h.biBitCount == 0) {
        h.biWidth = s->width;
        h.biHeight = s->height;
        h.biPlanes = 1;
        h.biBitCount = std::uint16_t(screenBits_ == 8 ? 8 : 32);
        h.biCompression = BI_RGB;
    }
    const auto layout = dibLayout(h);
    if (!layout)
        return 0;
    const Dc* d = findDc(dc);
    // For formats with a colour table, a palette selected into the DC replaces the caller's
    // colours before encoding. The default palette leaves the caller's table alone.
    if (layout->bitCount <= 8 && d && d->palette != stock_[DEFAULT_PALETTE]) {
        const Object* pal = find(d->palette);
        // Copies no more than the format can address: of a palette with 256 entries, a 4-bit
        // picture takes the first 16.
        const std::size_t n = std::min<std::size_t>(pal->entries.size(), 1u << layout->bitCount);
        for (std::size_t i = 0; i < n; ++i) {
            const PaletteEntry& e = pal->entries[i];
            info.bmiColors[i] = RgbQuad{e.peBlue, e.peGreen, e.peRed, 0};
        }
    }
    // Second form of query: a format is set but there is no buffer. It tells the size to allocate,
    // so 32 bytes a row and 5 rows give 160, and returns the number of rows.
    if (bits.empty()) {
        h.biSizeImage = std::uint32_t(layout->rowBytes * std::size_t(layout->height));
        return layout->height;
    }
    const int n = encodeDibScans(*s, info, int(start), int(std::min(lines, 0x7FFFFFFFu)), bits);
    return std::max(n, 0);
}

int Gdi::stretchDIBits(Handle dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                       int ySrc, int srcWidth, int srcHeight, std::span<const std::uint8_t> bits,
                       const BitmapInfo& info, std::uint32_t usage, std::uint32_t rop) {
    // Counted before any check, as in the other drawing calls, so a call that is refused or draws
    // nothing counts too.
    ++writes_;
    Dc* d = findDc(dc);
    if (!d || usage != DIB_RGB_COLORS)
        return 0;
    const auto layout = dibLayout(info.bmiHeader);
    if (!layout)
        return 0;
    try {
        const std::optional<Surface> picture = decodeDib(info, bits);
        if (!picture)
            return 0;
        // A DC whose surface was forgotten still reports success. For a bottom-up picture of 100
        // rows, ySrc 10 and srcHeight 20 start at row 100 - 10 - 20 = 70 from the top.
        if (d->target) {
            // Bottom-up pictures count source rows from their bottom edge.
            const int top = layout->topDown ? ySrc : layout->height - ySrc - srcHeight;
            const Object* brush = find(d->brush);
            raster::stretch(*picture, xSrc, top, srcWidth, srcHeight, *d->target, xDest, yDest,
                            destWidth, destHeight, std::uint8_t(rop >> 16),
                            pixelFromColorRef(brush->colour));
        }
        // A negative height asks for a mirrored picture; the number of rows returned is positive
        // all the same.
        return std::abs(srcHeight);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// --- DCs ------------------------------------------------------------------------------------

Handle Gdi::createCompatibleDC(Handle) {
    auto o = std::make_unique<Object>(Object::Kind::Dc);
    // This flag lets selectObject put a bitmap into the DC; a DC on an outside surface refuses
    // one.
    o->dc.memory = true;
    o->dc.bitmap = stockBitmap_;
    o->dc.target = bitmapSurface(stockBitmap_);
    o->dc.pen = stock_[BLACK_PEN];
    o->dc.brush = stock_[WHITE_BRUSH];
    o->dc.palette = stock_[DEFAULT_PALETTE];
    return add(std::move(o));
}

// Makes a DC that draws on a surface owned by the caller. Only the pointer is kept, and deleting
// the DC leaves the surface alone.
Handle Gdi::surfaceDC(Surface* surface) {
    if (!surface)
        return 0;
    auto o = std::make_unique<Object>(Object::Kind::Dc);
    o->dc.target = surface;
    o->dc.pen = stock_[BLACK_PEN];
    o->dc.brush = stock_[WHITE_BRUSH];
    o->dc.palette = stock_[DEFAULT_PALETTE];
    return add(std::move(o));
}

bool Gdi::releaseDC(Handle dc) {
    return deleteDC(dc);
}

bool Gdi::deleteDC(Handle dc) {
    if (!findDc(dc))
        return false;
    // Only the DC goes. Objects selected into it stay in the table and still have to be deleted by
    // their owner.
    objects_.erase(dc);
    return true;
}

// To be called before an outside surface is destroyed or moved, as DCs hold its bare address.
// Their handles stay valid; most drawing calls then succeed without effect, while setPixel and
// getPixel report failure. Memory DCs are left out, since deleteObject takes care of their
// bitmaps.
void Gdi::forgetSurface(const Surface* surface) {
    for (auto& [h, o] : objects_)
        if (o->kind == Object::Kind::Dc && !o->dc.memory && o->dc.target == surface)
            o->dc.target = nullptr;
}

Surface* Gdi::dcSurface(Handle dc) {
    Dc* d = findDc(dc);
    return d ? d->target : nullptr;
}

// Returns the handle that was selected before, so that the caller can put it back; 0 means that
// nothing was changed.
Handle Gdi::selectObject(Handle dc, Handle object) {
    Dc* d = findDc(dc);
    Object* o = find(object);
    if (!d || !o)
        return 0;
    Handle previous = 0;
    switch (o->kind) {
    case Object::Kind::Bitmap:
        if (!d->memory)
            return 0;
        previous = d->bitmap;
        d->bitmap = object;
        // The surface pointer must change together with the bitmap handle, or drawing would go on
        // in the old bitmap.
        d->target = &o->surface;
        return previous;
    case Object::Kind::Pen:
        previous = d->pen;
        d->pen = object;
        return previous;
    case Object::Kind::Brush:
        previous = d->brush;
        d->brush = object;
        return previous;
    default:
        return 0; // palettes go through selectPalette
    }
}

// Goes through the whole table, since an object can be selected into several DCs at once. For a
// bitmap, the target moves to the stock bitmap's surface along with the handle.
void Gdi::replaceInDcs(Handle object, Handle stock) {
    for (auto& [h, o] : objects_) {
        if (o->kind != Object::Kind::Dc)
            continue;
        Dc& d = o->dc;
        if (d.bitmap == object) {
            d.bitmap = stock;
            d.target = bitmapSurface(stock);
        }
        if (d.pen == object)
            d.pen = stock;
        if (d.brush == object)
            d.brush = stock;
        if (d.palette == object)
            d.palette = stock;
    }
}

bool Gdi::deleteObject(Handle object) {
    Object* o = find(object);
    // Stock objects stay for good, because replaceInDcs falls back on them; DCs are ended through
    // deleteDC.
    if (!o || o->stock || o->kind == Object::Kind::Dc)
        return false;
    Handle stock = 0;
    switch (o->kind) {
    case Object::Kind::Bitmap:
        stock = stockBitmap_;
        break;
    case Object::Kind::Pen:
        stock = stock_[BLACK_PEN];
        break;
    case Object::Kind::Brush:
        stock = stock_[WHITE_BRUSH];
        break;
    default:
        stock = stock_[DEFAULT_PALETTE];
        break;
    }
    // Must come before the pixels are moved out and the object erased: until then DCs may still
    // point to its surface.
    replaceInDcs(object, stock);
    // The pixel memory goes to the stock bitmap's spare blocks, from which the functions that
    // create bitmaps take their surfaces.
    if (o->kind == Object::Kind::Bitmap)
        find(stockBitmap_)->spareBlocks.keep(std::move(o->surface.pixels));
    objects_.erase(object);
    return true;
}

Handle Gdi::getStockObject(int which) const {
    return which >= 0 && which < 16 ? stock_[which] : 0;
}

// --- Pens, brushes, drawing -----------------------------------------------------------------

Handle Gdi::createPen(int style, int width, ColorRef colour) {
    auto o = std::make_unique<Object>(Object::Kind::Pen);
    // Every style but PS_NULL is drawn as a solid line, so dashed pens come out solid.
    o->style = style == PS_NULL ? PS_NULL : PS_SOLID;
    // A width of 0 or less draws one pixel wide, and 5000 becomes 1024.
    o->width = std::clamp(width, 1, 1024);
    // Keeps the three colour bytes and drops the top one: 0x020000FF becomes 0x0000FF.
    o->colour = colour & 0xFFFFFFu;
    return add(std::move(o));
}

Handle Gdi::createSolidBrush(ColorRef colour) {
    auto o = std::make_unique<Object>(Object::Kind::Brush);
    o->colour = colour & 0xFFFFFFu;
    return add(std::move(o));
}

int Gdi::setROP2(Handle dc, int mode) {
    Dc* d = findDc(dc);
    // Valid modes start at 1, so 0 as a result can only mean failure.
    if (!d || mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    const int previous = d->rop2;
    d->rop2 = mode;
    return previous;
}

int Gdi::getROP2(Handle dc) const {
    const Dc* d = findDc(dc);
    return d ? d->rop2 : 0;
}

bool Gdi::moveToEx(Handle dc, int x, int y, Point* previous) {
    Dc* d = findDc(dc);
    if (!d)
        return false;
    // The old position is handed out before it is overwritten; a null pointer means the caller
    // does not want it.
    if (previous)
        *previous = d->position;
    d->position = {x, y};
    return true;
}

bool Gdi::lineTo(Handle dc, int x, int y) {
    ++writes_;
    Dc* d = findDc(dc);
    if (!d)
        return false;
    const Object* pen = find(d->pen);
    if (d->target && pen->style != PS_NULL)
        raster::penLine(*d->target, d->position.x, d->position.y, x, y, pen->width,
                        raster::Mix(d->rop2, pixelFromColorRef(pen->colour)));
    // The position moves even if nothing was drawn, for want of a surface or with a null pen, so
    // that a following line starts where the caller expects.
    d->position = {x, y};
    return true;
}

bool Gdi::polyline(Handle dc, std::span<const Point> points) {
    ++writes_;
    Dc* d = findDc(dc);
    if (!d || points.size() < 2)
        return false;
    const Object* pen = find(d->pen);
    if (!d->target || pen->style == PS_NULL)
        return true;
    const raster::Mix mix(d->rop2, pixelFromColorRef(pen->colour));
    // Joins neighbouring points, so 4 points give 3 lines. Unlike lineTo, this neither uses nor
    // moves the DC's position.
    for (std::size_t i = 1; i < points.size(); ++i)
        raster::penLine(*d->target, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y,
                        pen->width, mix);
    return true;
}

bool Gdi::rectangle(Handle dc, int left, int top, int right, int bottom) {
    ++writes_;
    Dc* d = findDc(dc);
    if (!d)
        return false;
    // The corners may come in any order; from here on right and bottom lie just outside the
    // rectangle, and the widths below are not negative.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (!d->target)
        return true;
    Surface& s = *d->target;
    const Object* pen = find(d->pen);
    const Object* brush = find(d->brush);
    const raster::Mix fill(d->rop2, pixelFromColorRef(brush->colour));
    // From 0 to 10 this fills 9 columns, 0 to 8, where a frame would reach column 9.
    if (pen->style == PS_NULL) { // without a frame the filled area is one pixel smaller
        if (brush->style != PS_NULL)
            raster::mixRect(s, left, top, right - left - 1, bottom - top - 1, fill);
        return true;
    }
    // A frame inside the rectangle; bands never overlap, so each pixel is mixed once.
    const raster::Mix frame(d->rop2, pixelFromColorRef(pen->colour));
    // The frame cannot be thicker than the rectangle. For 10 by 6 pixels at 0, 0 and a pen of 2,
    // the bands are rows 0 to 1 and 4 to 5 in full width, then columns 0 to 1 and 8 to 9 in rows 2
    // to 3. The fill gets columns 2 to 7 of those rows.
    const int wy = std::min(pen->width, bottom - top), wx = std::min(pen->width, right - left);
    // The lower limit stops the bands from meeting. With a pen of 4 on 6 rows, bottom - wy would
    // be 2, inside the upper band; lowBand is 4 instead, so the lower band has 2 rows and the
    // sides none. An XOR mode would otherwise undo itself where pixels are mixed twice.
    const int lowBand = std::max(top + wy, bottom - wy),
              rightBand = std::max(left + wx, right - wx);
    raster::mixRect(s, left, top, right - left, wy, frame);
    raster::mixRect(s, left, lowBand, right - left, bottom - lowBand, frame);
    raster::mixRect(s, left, top + wy, wx, lowBand - top - wy, frame);
    raster::mixRect(s, rightBand, top + wy, right - rightBand, lowBand - top - wy, frame);
    if (brush->style != PS_NULL)
        raster::mixRect(s, left + wx, top + wy, rightBand - left - wx, lowBand - top - wy, fill);
    return true;
}

// Uses the brush passed in, not the DC's, and copies its colour whatever mode setROP2 has set.
// Right and bottom are not part of the filled area.
bool Gdi::fillRect(Handle dc, const Rect& rect, Handle brush) {
    ++writes_;
    Dc* d = findDc(dc);
    const Object* b = find(brush);
    if (!d || !b || b->kind != Object::Kind::Brush)
        return false;
    if (d->target && b->style != PS_NULL)
        raster::mixRect(*d->target, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top,
                        raster::Mix(R2_COPYPEN, pixelFromColorRef(b->colour)));
    return true;
}

bool Gdi::setPixel(Handle dc, int x, int y, ColorRef colour) {
    ++writes_;
    Dc* d = findDc(dc);
    // Here a missing surface or a point outside it is a failure, unlike in the calls that draw
    // shapes. The pixel is stored directly, without the DC's drawing mode.
    if (!d || !d->target || !d->target->contains(x, y))
        return false;
    d->target->row(y)[x] = pixelFromColorRef(colour);
    return true;
}

ColorRef Gdi::getPixel(Handle dc, int x, int y) const {
    const Dc* d = findDc(dc);
    if (!d || !d->target || !d->target->contains(x, y))
        return 0xFFFFFFFFu;
    return colorRefFromPixel(d->target->at(x, y));
}

bool Gdi::patBlt(Handle dc, int x, int y, int width, int height, std::uint32_t rop) {
    ++writes_;
    Dc* d = findDc(dc);
    if (!d)
        return false;
    if (d->target)
        raster::patternRect(*d->target, x, y, width, height, std::uint8_t(rop >> 16),
                            pixelFromColorRef(find(d->brush)->colour));
    return true;
}

bool Gdi::bitBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc,
                 std::uint32_t rop) {
    ++writes_;
    // Bits 16 to 23 of the operation tell how source, brush and target are combined: SRCCOPY,
    // 0x00CC0020, gives 0xCC.
    const std::uint8_t code = std::uint8_t(rop >> 16);
    // Operations such as a plain fill need no source, so src may then be 0 or invalid. patBlt
    // counts the write once more.
    if (!raster::usesSource(code))
        return patBlt(dst, x, y, width, height, rop);
    Dc* d = findDc(dst);
    Dc* s = findDc(src);
    if (!d || !s)
        return false;
    if (d->target && s->target)
        raster::blitBlock(*d->target, x, y, width, height, *s->target, xSrc, ySrc, code,
                          pixelFromColorRef(find(d->brush)->colour));
    return true;
}

bool Gdi::stretchBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc,
                     int ySrc, int srcWidth, int srcHeight, std::uint32_t rop) {
    ++writes_;
    Dc* d = findDc(dst);
    Dc* s = findDc(src);
    // Both DCs are needed here, even for an operation that does not use the source; bitBlt is more
    // lenient.
    if (!d || !s)
        return false;
    if (d->target && s->target)
        raster::stretch(*s->target, xSrc, ySrc, srcWidth, srcHeight, *d->target, x, y, width,
                        height, std::uint8_t(rop >> 16), pixelFromColorRef(find(d->brush)->colour));
    return true;
}

// --- Palettes -------------------------------------------------------------------------------

Handle Gdi::createPalette(const LogPalette& logical) {
    // Between 1 and 256 entries are accepted. The caller must have that many lying behind the
    // header, since the count is all that limits the copy below.
    if (logical.palNumEntries == 0 || logical.palNumEntries > 256)
        return 0;
    auto o = std::make_unique<Object>(Object::Kind::Palette);
    o->entries.assign(logical.palPalEntry, logical.palPalEntry + logical.palNumEntries);
    return add(std::move(o));
}

// The last argument has no effect: a palette is selected in the same way whether or not it is
// meant for the background.
Handle Gdi::selectPalette(Handle dc, Handle palette, bool) {
    Dc* d = findDc(dc);
    const Object* p = find(palette);
    if (!d || !p || p->kind != Object::Kind::Palette)
        return 0;
    const Handle previous = d->palette;
    d->palette = palette;
    return previous;
}

unsigned Gdi::realizePalette(Handle dc) {
    const Dc* d = findDc(dc);
    if (!d)
        return GDI_ERROR;
    // Realizing changes neither the system palette nor the DC. It reports 0 for the default
    // palette and otherwise the number of entries in the selected one.
    if (d->palette == stock_[DEFAULT_PALETTE])
        return 0;
    return unsigned(find(d->palette)->entries.size());
}

// Changes nothing; the result only tells whether the handle is a palette or a brush.
bool Gdi::unrealizeObject(Handle object) {
    const Object* o = find(object);
    return o && (o->kind == Object::Kind::Palette || o->kind == Object::Kind::Brush);
}

unsigned Gdi::setPaletteEntries(Handle palette, unsigned start, unsigned count,
                                const PaletteEntry* entries) {
    Object* p = find(palette);
    // The default palette is shared by all new DCs and stays as it is. Nor can a start beyond the
    // end make a palette grow.
    if (!p || p->kind != Object::Kind::Palette || p->stock || !entries ||
        start >= p->entries.size())
        return 0;
    // Of a palette with 16 entries, start 12 and count 8 change the last 4, and 4 is returned.
    const unsigned n = std::min<unsigned>(count, unsigned(p->entries.size()) - start);
    std::copy_n(entries, n, p->entries.begin() + start);
    return n;
}

unsigned Gdi::getPaletteEntries(Handle palette, unsigned start, unsigned count,
                                PaletteEntry* out) const {
    const Object* p = find(palette);
    if (!p || p->kind != Object::Kind::Palette)
        return 0;
    // As with the system palette, a null buffer asks for the number of entries, and start is not
    // looked at.
    if (!out)
        return unsigned(p->entries.size());
    if (start >= p->entries.size())
        return 0;
    const unsigned n = std::min<unsigned>(count, unsigned(p->entries.size()) - start);
    std::copy_n(p->entries.begin() + start, n, out);
    return n;
}

} // namespace platform
