#pragma once
// A shown folder of small bitmaps with the screen values start-up takes, and helpers that script
// the pointer onto the tool bars, the boxes and the list rows.
#include "ThumbFixture.h"
#include "ui/ColourTable.h"

#include <cstdio>

namespace thumbstest {

class ToolbarFixture : public ThumbFixture {
protected:
    // count images "f00.bmp" ... (four colours by turn) shown in the current view.
    void showFolder(int count) {
        app.core.MaxClientWidth = 1004;
        app.core.MaxClientHeight = 900;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.bmp", i);
            writeBitmap(name, ui::ColorRef(0x2040C0 + 0x000811 * (i % 4)), 8, 6);
        }
        showImages();
        t.tk.discardEvents();
    }

    ThumbState& ts() { return app.thumbs; }
    ui::Handle edit(int n) { return thumbs::editBox(app, n); }
    ui::Handle picture(int n) { return thumbs::pictureBox(app, n); }
    std::string status() { return t.tk.text(edit(4)); }
    ui::ColorRef at(int x, int y) { return t.tk.pixel(window(), x, y); }

    // The pointer rests on a client point for `rests` queries, then leaves the window.
    void restAt(ui::Point client, int rests = 12) {
        std::vector<ui::Point> path(std::size_t(rests), onScreen(client.x, client.y));
        path.push_back(offWindow());
        t.desk.setPointerPath(path);
    }
    ui::Point offWindow() { return {3000, 3000}; }

    // One press and release of the left (or right) button at the next button queries.
    void pressLeft() { t.desk.setButtonSequence({{.left = true}, {}}); }
    void pressRight() { t.desk.setButtonSequence({{.right = true}, {.right = true}, {}}); }
};

} // namespace thumbstest
