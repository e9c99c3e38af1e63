#pragma once
// Stand-in for the system's drawing objects: off-screen bitmaps, drawing contexts (DCs), pens,
// brushes and palettes, reached by 32-bit handles (0 = none, as callers test). Every bitmap is
// a 32-bit Surface; a DC draws either into the bitmap selected into it (a memory DC) or into a
// surface owned by someone else (the toolkit's windows). One instance is owned by the toolkit.
// Colours are ColorRef 0x00BBGGRR. Drawing is clipped to the target surface.
#include "platform/Dib.h"
#include "platform/Surface.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace platform {

using Handle = std::uint32_t;

// Raster operations of the block transfers (the system's ternary codes).
enum RasterOp : std::uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGECOPY = 0x00C000CA,
    MERGEPAINT = 0x00BB0226,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

// Mix modes of pens and of Rectangle's interior.
enum DrawMode : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

enum PenStyle : int { PS_SOLID = 0, PS_NULL = 5 };

enum StockObject : int {
    WHITE_BRUSH = 0,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    DEFAULT_PALETTE = 15,
};

enum DeviceCap : int {
    PLANES = 14,
    BITSPIXEL = 12,
    NUMCOLORS = 24,
    RASTERCAPS = 38,
    SIZEPALETTE = 104,
    NUMRESERVED = 106,
};
inline constexpr int RC_PALETTE = 0x0100;

inline constexpr std::uint32_t DIB_RGB_COLORS = 0; // the only colour-table use supported
inline constexpr std::uint32_t CBM_INIT = 4;
inline constexpr std::uint32_t GDI_ERROR = 0xFFFFFFFFu;

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect { // right and bottom are outside
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct PaletteEntry {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

// A logical palette as callers keep it (1028 bytes): version, entry count, 256 entries.
struct LogPalette {
    std::uint16_t palVersion = 0x300;
    std::uint16_t palNumEntries = 0;
    PaletteEntry palPalEntry[256];
};
static_assert(sizeof(LogPalette) == 4 + 1024);

class Gdi {
public:
    Gdi();
    ~Gdi();
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;

    // Screen -------------------------------------------------------------------------------
    // Bits per pixel the screen reports (32; 8 for tests of the palette branches). Surfaces
    // stay 32-bit either way.
    void setScreenBits(int bits);
    int screenBits() const { return screenBits_; }
    // BITSPIXEL, PLANES, NUMCOLORS, RASTERCAPS, SIZEPALETTE (256 at 8 bits, else 0),
    // NUMRESERVED; 0 for others or for an unknown DC.
    int getDeviceCaps(Handle dc, int index) const;
    // The system palette that GetSystemPaletteEntries reads (256 entries; the 20 static
    // colours at start).
    void setSystemPalette(std::span<const PaletteEntry> entries);
    // Copies entries [start, start + count) into out; returns how many (0 when the screen
    // has no palette, as the system does on deeper screens).
    unsigned getSystemPaletteEntries(Handle dc, unsigned start, unsigned count,
                                     PaletteEntry* out) const;

    // Bitmaps ------------------------------------------------------------------------------
    // A bitmap of header's size (biWidth x |biHeight|); with CBM_INIT its rows are set from
    // bits as described by info (as SetDIBits), otherwise it is black. 0 for a description
    // that cannot be converted or is too large.
    Handle createDIBitmap(Handle dc, const BitmapInfoHeader& header, std::uint32_t init,
                          std::span<const std::uint8_t> bits, const BitmapInfo& info,
                          std::uint32_t usage = DIB_RGB_COLORS);
    Handle createCompatibleBitmap(Handle dc, int width, int height); // black
    Handle copyBitmap(Handle bitmap);      // the same pixels (as CopyImage); 0 for no bitmap
    Handle adoptBitmap(Surface surface);   // the toolkit's bitmaps
    Surface* bitmapSurface(Handle bitmap); // nullptr if none
    const Surface* bitmapSurface(Handle bitmap) const;

    // Sets scans [start, start + lines) of the bitmap (see DibPixels.h for the counting);
    // returns the scans set, 0 on failure.
    int setDIBits(Handle dc, Handle bitmap, unsigned start, unsigned lines,
                  std::span<const std::uint8_t> bits, const BitmapInfo& info,
                  std::uint32_t usage = DIB_RGB_COLORS);
    // Reads scans of the bitmap in info's layout. With no bits (an empty span) only info is
    // filled: biBitCount 0 takes the bitmap's size and the screen's format, and biSizeImage is
    // computed. For 1, 4 and 8 bits the colour table of info is used; while a palette other
    // than the default one is selected into dc, the table is first filled from that palette.
    // Returns the scans written (the scan count for the query form), 0 on failure.
    int getDIBits(Handle dc, Handle bitmap, unsigned start, unsigned lines,
                  std::span<std::uint8_t> bits, BitmapInfo& info,
                  std::uint32_t usage = DIB_RGB_COLORS);
    // Draws the source rectangle of the picture (in its own coordinates: y counted from the
    // bottom for bottom-up descriptions) into the destination rectangle by nearest neighbour;
    // negative destination sizes mirror. Returns the scans drawn, 0 on failure.
    int stretchDIBits(Handle dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                      int ySrc, int srcWidth, int srcHeight, std::span<const std::uint8_t> bits,
                      const BitmapInfo& info, std::uint32_t usage, std::uint32_t rop);

    // DCs ----------------------------------------------------------------------------------
    // A memory DC holding a 1 x 1 stock bitmap until one is selected.
    Handle createCompatibleDC(Handle dc);
    // A DC drawing into a surface the caller owns (window client areas).
    Handle surfaceDC(Surface* surface);
    bool releaseDC(Handle dc);
    bool deleteDC(Handle dc);
    // The owner of a surface is about to destroy it: DCs onto it draw nowhere from now on.
    void forgetSurface(const Surface* surface);
    Surface* dcSurface(Handle dc); // where the DC draws; nullptr if nowhere

    // Selects a bitmap, pen or brush; returns the previously selected object of that kind,
    // 0 on failure.
    Handle selectObject(Handle dc, Handle object);
    // Deletes a bitmap, pen, brush or palette. An object still selected is replaced by the
    // stock object in the DCs holding it. Stock objects are not deleted.
    bool deleteObject(Handle object);
    Handle getStockObject(int which) const;

    // Pens, brushes, drawing ---------------------------------------------------------------
    Handle createPen(int style, int width, ColorRef colour);
    Handle createSolidBrush(ColorRef colour);
    int setROP2(Handle dc, int mode); // returns the previous mode, 0 on failure
    int getROP2(Handle dc) const;
    bool moveToEx(Handle dc, int x, int y, Point* previous = nullptr);
    bool lineTo(Handle dc, int x, int y);                    // the end point is not drawn
    bool polyline(Handle dc, std::span<const Point> points); // nor is the last point
    bool rectangle(Handle dc, int left, int top, int right, int bottom); // pen frame, brush inside
    bool fillRect(Handle dc, const Rect& rect, Handle brush);            // plain copy, no mix mode
    bool setPixel(Handle dc, int x, int y, ColorRef colour);
    ColorRef getPixel(Handle dc, int x, int y) const; // 0xFFFFFFFF outside
    bool patBlt(Handle dc, int x, int y, int width, int height, std::uint32_t rop);
    bool bitBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc,
                std::uint32_t rop);
    bool stretchBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, std::uint32_t rop);

    // Palettes (data only: no colour is mapped through them) --------------------------------
    Handle createPalette(const LogPalette& logical); // 0 for 0 or more than 256 entries
    // Returns the previously selected palette (the default palette at first), 0 on failure.
    Handle selectPalette(Handle dc, Handle palette, bool forceBackground);
    unsigned realizePalette(Handle dc); // entries of the selected palette; GDI_ERROR on failure
    bool unrealizeObject(Handle object);
    unsigned setPaletteEntries(Handle palette, unsigned start, unsigned count,
                               const PaletteEntry* entries);
    unsigned getPaletteEntries(Handle palette, unsigned start, unsigned count,
                               PaletteEntry* out) const;

    std::size_t objectCount() const { return objects_.size(); } // for leak tests
    // Grows with every drawing call through a DC: the toolkit presents windows drawn through
    // DCs only when it moved.
    std::uint64_t writeCount() const { return writes_; }

    struct Object;

private:
    struct Dc;
    Object* find(Handle h);
    const Object* find(Handle h) const;
    Dc* findDc(Handle h);
    const Dc* findDc(Handle h) const;
    Handle add(std::unique_ptr<Object> object);
    void replaceInDcs(Handle object, Handle stock);

    int screenBits_ = 32;
    std::uint64_t writes_ = 0;
    Handle nextHandle_ = 0x100;
    std::vector<PaletteEntry> systemPalette_;
    std::unordered_map<Handle, std::unique_ptr<Object>> objects_;
    Handle stockBitmap_ = 0;
    Handle stock_[16] = {};
};

} // namespace platform
