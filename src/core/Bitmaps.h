#pragma once
// Entries of the bitmap table that start-up loads (CoreState::Bitmap), by the resource they hold,
// and drawing by entry.
#include "core/App.h"
#include "ui/Toolkit.h"

namespace bitmaps {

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
    BmpEdgeAy1 = 15,
    BmpHiraku1 = 16,
    BmpHirakuEx = 17,
    BmpEdgeF = 18,
    BmpKakou1 = 19,
    BmpCopy2Ex = 20,
    BmpCopy21 = 21,
    BmpDel = 22,
    BmpDeltan = 23,
    BmpCopy1 = 24,
    BmpGall = 25,
    BmpInfoG = 26,
    BmpF3Tit = 27,
    BmpF3Sep = 28,
    BmpIchirang = 32,
    BmpIchirani = 33,
    BmpClick = 34,
    BmpClickPsh = 35,
    BmpGallTan = 36,
    BmpMdosu = 37,
    BmpMdosutan = 38,
    BmpGmae = 39,
    BmpGusiro = 40,
    BmpGmaetan = 41,
    BmpGusitan = 42,
    BmpHiratan = 43,
    BmpHozotan = 44,
    BmpPrnttan = 45,
    BmpKakutan = 46,
    BmpShuktan = 47,
    BmpPlugin1 = 48,
    BmpVadodo1 = 49,
    BmpVadodo2 = 50,
    // Working bitmaps of the page drawing: the mark-frame erasers and the label erasers.
    BmpMarkEraseH = 60,
    BmpMarkEraseV = 61,
    BmpNameErase = 62,
    BmpRowNameErase = 63,
    BmpRowEraseSmall = 64,
    BmpImagePicture = 65, // the image window's picture on 8-bit screens
};

// Draws bitmap table entry `index` on target at (x, y); an entry not loaded draws nothing.
inline void drawTableBitmap(App& app, ui::Handle target, int index, int x, int y) {
    const ui::Handle bitmap = app.core.Bitmap[index];
    if (bitmap != 0 && target != 0 && app.tk.exists(target))
        app.tk.drawBitmap(target, bitmap, x, y);
}

} // namespace bitmaps
