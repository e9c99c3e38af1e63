#pragma once
// The entries of the core's bitmap table that the image window draws, and drawing by entry.
#include "core/App.h"
#include "ui/Toolkit.h"

namespace viewer {

enum BitmapIndex : int {
    BmpHozon1 = 8,
    BmpPrnt1 = 9,
    BmpCopy2 = 10,
    BmpKaku2 = 11,
    BmpShuku2 = 12,
    BmpEdgeE = 13,
    BmpEdgeAy2 = 14,
    BmpHiraku1 = 16,
    BmpEdgeF = 18,
    BmpKakou1 = 19,
    BmpCopy21 = 21,
    BmpDel = 22,
    BmpDeltan = 23,
    BmpMdosu = 37,
    BmpMdosutan = 38,
    BmpGmae = 39,
    BmpGusiro = 40,
    BmpGmaetan = 41,
    BmpGusitan = 42,
    BmpHozotan = 44,
    BmpImagePicture = 65, // the window's picture on 8-bit screens
};

// Draws bitmap table entry `index` on target at (x, y); an entry not loaded draws nothing.
inline void drawTableBitmap(App& app, ui::Handle target, int index, int x, int y) {
    const ui::Handle bitmap = app.core.Bitmap[index];
    if (bitmap != 0 && target != 0 && app.tk.exists(target))
        app.tk.drawBitmap(target, bitmap, x, y);
}

} // namespace viewer
