#include "thumbs/ToolbarBoxes.h"

#include "core/App.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/Toolbar.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kNumberCap = 1e9;

std::string pageBoxHint(App& app) {
    return "「ページＮＯ」 入力 ＢＯＸ （ 1～" + std::to_string(long(app.thumbs.PageCount)) + " ）";
}

void showPageBoxHint(App& app) {
    const std::string hint = pageBoxHint(app);
    if (app.thumbs.ViewMode == 0)
        app.tk.setText(thumbs::editBox(app, 4), hint);
    else
        thumbs::showTipBox(app, hint, 78, 104);
}

bool pointerOn(App& app, ui::Handle box) {
    return app.tk.windowFromPoint(app.tk.cursorPos()) == box;
}

// The hint stays while the pointer rests on EDIT1; Enter there turns to the typed page.
void pageBoxLoop(App& app) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle box = thumbs::editBox(app, 1);
    showPageBoxHint(app);
    thumbs::RestPoll rest;
    for (;;) {
        if (tk.focusNow() == box && tk.keyDown(ui::vk::Return)) {
            PAGEBOX(app);
            app.core.RedrawPending = 1;
            if (!thumbs::thumbWindowExists(app))
                return;
            showPageBoxHint(app);
        }
        // The main loop delivers the event and brings the pointer back here on its next pass.
        if (tk.eventPending())
            return;
        if (!pointerOn(app, box))
            break;
        rest(app);
    }
    thumbs::statusReset(app);
    tk.hide(thumbs::pictureBox(app, 8));
}

void sizeBoxHint(App& app, std::string_view prefix, std::string_view hint, int maximum) {
    const ui::Handle status = thumbs::editBox(app, 4);
    if (app.tk.text(status).starts_with(prefix))
        return;
    app.tk.setText(status, std::string(hint) + std::to_string(maximum) + " ）");
}

} // namespace

double leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    double sign = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        sign = text[i++] == '-' ? -1 : 1;
    double value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kNumberCap);
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    return sign * value;
}

void BOXHINTS(App& app) {
    if (!thumbs::thumbWindowExists(app))
        return;
    const ui::Handle under = app.tk.windowFromPoint(app.tk.cursorPos());
    if (under == 0)
        return;
    if (under == thumbs::editBox(app, 1))
        pageBoxLoop(app);
    else if (under == thumbs::editBox(app, 2))
        sizeBoxHint(app, "  「幅", "  「幅」 入力 ＢＯＸ （ 1～", app.core.MaxClientWidth);
    else if (under == thumbs::editBox(app, 3))
        sizeBoxHint(app, "  「高", "  「高さ」 入力 ＢＯＸ （ 1～", app.core.MaxClientHeight);
}

void PAGEBOX(App& app) {
    ThumbState& t = app.thumbs;
    const double v = std::trunc(leadingNumber(app.tk.text(thumbs::editBox(app, 1))));
    if (v < 1 || v > t.PageCount) {
        app.tk.beep();
        return;
    }
    t.PageNumber = float(v);
    SHOWCURRENTPAGE(app);
}

void SIZEBOX(App& app) {
    ThumbState& t = app.thumbs;
    const CoreState& c = app.core;
    const long w = std::lround(leadingNumber(app.tk.text(thumbs::editBox(app, 2))));
    const long h = std::lround(leadingNumber(app.tk.text(thumbs::editBox(app, 3))));
    if (w < 1 || w > c.MaxClientWidth || h < 1 || h > c.MaxClientHeight) {
        app.tk.beep();
        return;
    }
    t.ThumbWidth = int(w);
    t.AreaWidth = std::max(t.AreaWidth, t.ThumbWidth);
    t.ThumbHeight = int(h);
    t.AreaHeight = std::max(t.AreaHeight, t.ThumbHeight);
    SHOWPAGE(app);
}
