// Surfaces of windows, picture boxes and bitmap objects; text into surfaces; fonts; drawing.
#include "ui/SurfaceDraw.h"
#include "ui/qt/BitmapFile.h"
#include "ui/qt/ToolkitImpl.h"
#include "ui/qt/Widgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace ui {

namespace {

// The system's font names on the IPA fonts, which keep their metrics.
QString familyFor(std::string_view name) {
    static constexpr std::string_view proportional[] = {"ＭＳ Ｐゴシック", "MS PGothic",
                                                        "MS UI Gothic", ""};
    static constexpr std::string_view fixed[] = {"ＭＳ ゴシック", "MS Gothic", "System", "FixedSys",
                                                 "Terminal"};
    // The lists are matched without regard to A-Z case; a name found in neither goes to Qt as a
    // family name.
    for (std::string_view p : proportional)
        if (sameName(p, name))
            return QStringLiteral("IPAPGothic");
    for (std::string_view f : fixed)
        if (sameName(f, name))
            return QStringLiteral("IPAGothic");
    return qs(name);
}

} // namespace

// The length is passed on, so the view needs no closing zero. The bytes are read as UTF-8, and
// str() turns them back into UTF-8.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string str(const QString& s) {
    return s.toStdString();
}

// Red is the lowest byte: 0x0000FF becomes QColor(255, 0, 0).
QColor qcolour(ColorRef c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont qfontFor(const FontSpec& spec) {
    QFont f;
    // The second family steps in when the first is not installed or lacks a character.
    f.setFamilies({familyFor(spec.name), QStringLiteral("IPAPGothic")});
    f.setPixelSize(std::max(1, spec.size > 0 ? spec.size : 12));
    f.setBold(spec.bold);
    // Without kerning a character's advance does not depend on its neighbours.
    f.setKerning(false);
    return f;
}

// Used as the step between lines both in textHeight and in drawTextInto, so measured and drawn
// heights agree. Never below 1.
int lineHeight(const QFont& f) {
    return std::max(1, qRound(QFontMetricsF(f).height()));
}

int ascentOf(const QFont& f) {
    return qRound(QFontMetricsF(f).ascent());
}

// A bitmap's pixels belong to gdi, while those of a window or picture box lie in the object
// itself. The reference points into that storage, so it must not be kept past the deletion of the
// object. Other controls have no canvas and throw.
platform::Surface& Toolkit::Impl::surfaceOf(Handle h) {
    Object& o = get(h);
    if (o.kind == Object::Kind::Bitmap) {
        platform::Surface* s = gdi.bitmapSurface(o.gdiBitmap);
        if (!s)
            throw std::invalid_argument("bitmap object without a surface");
        return *s;
    }
    if (!o.canvas)
        throw std::invalid_argument("object " + o.name + " has no drawing surface");
    return o.surface;
}

// update() only schedules a repaint, and Qt merges requests, so many drawing calls in a row cost
// one paint. Bitmaps have no canvas and need none.
void Toolkit::Impl::present(Handle h) {
    Object* o = find(h);
    if (o && o->canvas)
        o->canvas->update();
}

// x and y give the top left corner of the first line; adding the ascent leads to the baseline that
// QPainter wants. The font is the target's own. The repaint is left to the caller.
void Toolkit::Impl::drawTextInto(Handle target, int x, int y, std::string_view text,
                                 ColorRef colour, DrawMode mode) {
    platform::Surface& s = surfaceOf(target);
    if (s.width <= 0 || s.height <= 0 || text.empty())
        return;
    QFont f = qfontFor(get(target).font);
    QFontMetrics fm(f);
    QStringList lines = texts(text).split(QLatin1Char('\n'));
    if (mode == DrawMode::Copy) {
        // Wraps the surface's own pixels, so the painter draws straight into them and nothing has
        // to be copied back.
        QImage img(reinterpret_cast<uchar*>(s.pixels.data()), s.width, s.height, s.width * 4,
                   QImage::Format_RGB32);
        QPainter p(&img);
        p.setFont(f);
        p.setPen(qcolour(colour));
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(x, y + ascentOf(f) + i * lineHeight(f), lines[i]);
        return;
    }
    // Exclusive-or: render the text as a mask, then invert the covered pixels once each.
    constexpr int margin = 2;
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    // The margin on both sides leaves room for glyphs that reach beyond their advance.
    QImage mask(w + 2 * margin, int(lines.size()) * lineHeight(f),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setFont(f);
        p.setPen(Qt::white);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(margin, ascentOf(f) + i * lineHeight(f), lines[i]);
    }
    // The top byte is cleared so that the surface's alpha byte survives. With red the bits are
    // 0x00FF0000: a white 0xFFFFFFFF turns into 0xFF00FFFF, and the same text drawn again brings
    // the white back.
    platform::Pixel bits = platform::pixelFromColorRef(colour) & 0x00FFFFFFu;
    for (int j = 0; j < mask.height(); ++j) {
        const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(j));
        for (int i = 0; i < mask.width(); ++i) {
            int tx = x - margin + i, ty = y + j;
            // Smoothed edges count as covered from half alpha upwards, so a pixel is inverted
            // wholly or not at all. Parts outside the surface are skipped.
            if (qAlpha(row[i]) >= 128 && s.contains(tx, ty))
                s.row(ty)[tx] ^= bits;
        }
    }
}

// Draws a resource's texts, translated, into the given surface. A label's x is its left edge,
// middle or right edge by alignment: a text 40 wide at x = 100 starts at 100, 80 or 60. Its y is
// the top of the text.
void Toolkit::Impl::drawLabels(platform::Surface& s, const resources::ResourceBitmap& r) {
    if (r.labels.empty() || s.width <= 0 || s.height <= 0)
        return;
    QImage img(reinterpret_cast<uchar*>(s.pixels.data()), s.width, s.height, s.width * 4,
               QImage::Format_RGB32);
    QPainter p(&img);
    for (const resources::ResourceLabel& l : r.labels) {
        QFont f = qfontFor({std::string(l.fontName), l.pixelSize, l.bold});
        QFontMetrics fm(f);
        QString text = texts(l.text);
        int w = fm.horizontalAdvance(text);
        int x = l.align == resources::LabelAlign::Left     ? l.x
                : l.align == resources::LabelAlign::Centre ? l.x - w / 2
                                                           : l.x - w;
        p.setFont(f);
        p.setPen(qcolour(l.colour));
        p.drawText(x, l.y + ascentOf(f), text);
    }
}

QImage Toolkit::Impl::imageOf(Handle h) {
    platform::Surface& s = surfaceOf(h);
    if (s.width <= 0 || s.height <= 0)
        return {};
    // The first image only points at the surface's pixels; copy() gives the result its own, so
    // later drawing does not alter it and it may outlive the surface.
    return QImage(reinterpret_cast<const uchar*>(s.pixels.data()), s.width, s.height, s.width * 4,
                  QImage::Format_RGB32)
        .copy();
}

// Gives the pixels to gdi and adds an object that holds the gdi handle, so each bitmap has two
// handles: the toolkit's, returned here, and gdi's. When gdi returns 0, no object is added and the
// result is 0.
Handle Toolkit::Impl::adoptBitmap(platform::Surface s) {
    auto o = std::make_unique<Object>();
    o->kind = Object::Kind::Bitmap;
    o->name = "bitmap";
    o->font = {"ＭＳ Ｐゴシック", 12, false};
    o->back = 0xFFFFFF;
    o->gdiBitmap = gdi.adoptBitmap(std::move(s));
    if (o->gdiBitmap == 0)
        return 0;
    return add(std::move(o));
}

// ---- the toolkit's drawing calls ----

platform::Gdi& Toolkit::gdi() {
    // Set on every call, so that gdi follows the desk's present depth.
    impl_->gdi.setScreenBits(impl_->desk.screenDepth());
    return impl_->gdi;
}

platform::Surface& Toolkit::surface(Handle h) {
    return impl_->surfaceOf(h);
}

bool Toolkit::hasSurface(Handle h) const {
    const Object* o = impl_->find(h);
    return o && (o->canvas || o->kind == Object::Kind::Bitmap);
}

DcHandle Toolkit::getDC(Handle h) {
    Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Bitmap || !o.canvas)
        throw std::invalid_argument("getDC needs a window or a picture box");
    // The DC is given the address of the object's own surface, not a copy, so GDI calls change the
    // window's pixels directly.
    DcHandle dc = impl_->gdi.surfaceDC(&o.surface);
    if (dc != 0)
        ++o.dcCount;
    return dc;
}

// The DC is released even if its window has gone meanwhile. Drawing through a DC requests no
// repaint of its own, so it is requested here.
void Toolkit::releaseDC(Handle h, DcHandle dc) {
    impl_->gdi.releaseDC(dc);
    Object* o = impl_->find(h);
    if (!o)
        return;
    o->dcCount = std::max(0, o->dcCount - 1);
    impl_->present(h);
}

void Toolkit::invalidate(Handle h) {
    impl_->present(h);
}

Handle Toolkit::loadResourceBitmap(std::string_view name) {
    const resources::ResourceBitmap* r = resources::findResource(name);
    if (!r)
        return 0;
    // A copy, so the labels are not drawn into the shared resource.
    platform::Surface s = r->surface;
    impl_->drawLabels(s, *r);
    return impl_->adoptBitmap(std::move(s));
}

Handle Toolkit::loadBitmapFile(const std::string& path) {
    std::optional<platform::Surface> s = readBitmapFile(path);
    return s ? impl_->adoptBitmap(std::move(*s)) : 0;
}

Handle Toolkit::newBitmap(int w, int h, ColorRef fill) {
    // Multiplied in 64 bits, so large sides cannot overflow. 8192 x 8192 is exactly 2^26 and
    // allowed; one more column gives 0.
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > (std::int64_t(1) << 26))
        return 0;
    return impl_->adoptBitmap(platform::Surface(w, h, platform::pixelFromColorRef(fill)));
}

// The source may also be a window or picture box. Only the pixels are copied; font and back colour
// start from adoptBitmap's defaults.
Handle Toolkit::copyBitmap(Handle source) {
    return impl_->adoptBitmap(surface(source));
}

void Toolkit::deleteBitmap(Handle bitmap) {
    Object* o = impl_->find(bitmap);
    if (!o || o->kind != Object::Kind::Bitmap)
        return;
    // The gdi handle is stored in the object, so gdi's side must go before the object is erased.
    // Unknown handles and other kinds are ignored, which makes a second call harmless.
    impl_->gdi.deleteObject(o->gdiBitmap);
    impl_->objects.erase(bitmap);
}

bool Toolkit::isBitmap(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->kind == Object::Kind::Bitmap;
}

// The bitmap object keeps ownership of this handle; deleteBitmap is what deletes it.
DcHandle Toolkit::gdiBitmap(Handle bitmap) const {
    const Object* o = impl_->find(bitmap);
    return o && o->kind == Object::Kind::Bitmap ? o->gdiBitmap : 0;
}

void Toolkit::saveBitmapFile(Handle h, const std::string& path, platform::Durability durability) {
    writeBitmapFile24(surface(h), path, durability);
}

// The drawing calls from here to setPixel share one pattern: turn handles into surfaces, which
// throws for an object without one, draw, then request the target's repaint.
void Toolkit::drawBitmap(Handle target, Handle bitmap, int x, int y, DrawMode mode) {
    const platform::Surface& src = surface(bitmap);
    draw::blit(surface(target), x, y, src.width, src.height, src, 0, 0, mode);
    impl_->present(target);
}

void Toolkit::stretchBitmap(Handle target, Handle bitmap, Rect to, DrawMode mode) {
    draw::stretch(surface(target), to, surface(bitmap), mode);
    impl_->present(target);
}

void Toolkit::blit(Handle target, int dx, int dy, int w, int h, Handle source, int sx, int sy,
                   DrawMode mode) {
    draw::blit(surface(target), dx, dy, w, h, surface(source), sx, sy, mode);
    impl_->present(target);
}

void Toolkit::drawText(Handle target, int x, int y, std::string_view text, ColorRef colour) {
    impl_->drawTextInto(target, x, y, text, colour, DrawMode::Copy);
    impl_->present(target);
}

// Drawing the same text again at the same place, with font and colour unchanged, restores the
// pixels beneath.
void Toolkit::drawTextXor(Handle target, int x, int y, std::string_view text, ColorRef colour) {
    impl_->drawTextInto(target, x, y, text, colour, DrawMode::Xor);
    impl_->present(target);
}

void Toolkit::drawLine(Handle target, Point from, Point to, ColorRef colour, DrawMode mode) {
    draw::line(surface(target), from, to, platform::pixelFromColorRef(colour), mode);
    impl_->present(target);
}

void Toolkit::drawPolyline(Handle target, const std::vector<Point>& points, ColorRef colour,
                           DrawMode mode) {
    draw::polyline(surface(target), points, platform::pixelFromColorRef(colour), mode);
    impl_->present(target);
}

void Toolkit::drawRect(Handle target, Point a, Point b, ColorRef colour, DrawMode mode) {
    draw::rectOutline(surface(target), a, b, platform::pixelFromColorRef(colour), mode);
    impl_->present(target);
}

void Toolkit::fillRect(Handle target, Point a, Point b, ColorRef colour, DrawMode mode) {
    draw::fillRect(surface(target), a, b, platform::pixelFromColorRef(colour), mode);
    impl_->present(target);
}

void Toolkit::setPixel(Handle target, int x, int y, ColorRef colour) {
    surface(target).set(x, y, platform::pixelFromColorRef(colour));
    impl_->present(target);
}

// A point outside the surface gives 0, the same value as a black pixel.
ColorRef Toolkit::pixel(Handle target, int x, int y) {
    const platform::Surface& s = surface(target);
    return s.contains(x, y) ? platform::colorRefFromPixel(s.at(x, y)) : 0;
}

} // namespace ui
