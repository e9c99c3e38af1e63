#pragma once
// The entries of the core's bitmap table that the thumbnail window draws, and drawing by entry.
#include "core/App.h"
#include "ui/Toolkit.h"

namespace thumbs {

enum BitmapIndex : int {
    BmpPage100 = 0, // first, previous, next, last page; +4 the disabled looks (PAGE110 ...)
    BmpPage110 = 4,
    BmpHozon1 = 8,
    BmpPrnt1 = 9,
    BmpCopy2 = 10,
    BmpKaku2 = 11,
    BmpShuku2 = 12,
    BmpEdgeE = 13,
    BmpEdgeAy2 = 14,
    BmpHiraku1 = 16,
    BmpEdgeF = 18,
    BmpCopy21 = 21,
    BmpDel = 22,
    BmpDeltan = 23,
    BmpGall = 25,
    BmpF3Tit = 27,
    BmpIchirang = 32,
    BmpIchirani = 33,
    BmpClick = 34,
    BmpClickPsh = 35,
    BmpGallTan = 36,
    // Working bitmaps of the page drawing: the mark-frame erasers and the label erasers.
    BmpMarkEraseH = 60,
    BmpMarkEraseV = 61,
    BmpNameErase = 62,
    BmpRowNameErase = 63,
    BmpRowEraseSmall = 64,
};

// Draws bitmap table entry `index` on target at (x, y); an entry not loaded draws nothing.
inline void drawTableBitmap(App& app, ui::Handle target, int index, int x, int y) {
    const ui::Handle bitmap = app.core.Bitmap[index];
    if (bitmap != 0 && target != 0 && app.tk.exists(target))
        app.tk.drawBitmap(target, bitmap, x, y);
}

} // namespace thumbs
