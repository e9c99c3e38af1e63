/*
 * Draws the two tool bars of the thumbnail window, PICTURE1 for the pages and PICTURE10 for the
 * information list, and runs their buttons by polling the mouse. A hit function turns the pointer
 * into a button number; THUMBTOOLBAR or INFOTOOLBAR shows its tip and stays in pressLoop until the
 * pointer leaves, Enter is pressed in an edit box or the window goes. kThumbGroups and kInfoRows
 * serve both hit testing and frames, so the icon coordinates in the bar drawings must agree with
 * them. Copy and delete depend on the menu item f3m21, which MARKEDSTATE and NOTHINGMARKED switch.
 */
#include "thumbs/Toolbar.h"

#include "core/App.h"
#include "thumbs/Bitmaps.h"
#include "thumbs/ThumbLayout.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/ToolbarActions.h"
#include "ui/ColourTable.h"
#include "ui/Toolkit.h"

#include <array>
#include <chrono>
#include <thread>

namespace {

using namespace thumbs;

constexpr ui::ColorRef kToolbarFace = ui::colourOfCode(14);
constexpr int kIconSize = 20;
constexpr int kPitch = 24;

struct Icon {
    int bitmap;
    int x;
    int y;
};

// A group of the thumbnail tool bar: the x range it covers and its first button.
struct Group {
    int left;
    int right;
    int first;
};
// Both x bounds are inclusive. Buttons follow at kPitch: the group from 80 holds button 3 at
// 80..99 and button 4 at 104..123.
constexpr std::array<Group, 5> kThumbGroups{
    {{4, 71, 0}, {80, 123, 3}, {132, 175, 5}, {184, 227, 7}, {272, 338, 9}}};

// Rows of the information tool bar: their top and first button.
struct Row {
    int top;
    int first;
};
constexpr std::array<Row, 3> kInfoRows{{{5, 0}, {35, 3}, {65, 7}}};

constexpr std::array<const char*, 12> kThumbTips{
    "  開  く",   "全 画 面 保 存", "全 画 面 印 刷",
    "  コ  ピー", "  削  除",       "画 像 詳 細 情 報 一 覧 表 示",
    "",           "  前  の  頁",   "  次  の  頁",
    "  拡  大",   "  縮  小",       "  表  示  方  法"};
constexpr std::array<const char*, 11> kInfoTips{
    "開  く", "全画面保存", "全画面印刷", "コ  ピー", "削  除",  "サムネイル画像一覧表示",
    "",       "最初の頁",   "前の頁",     "次の頁",   "最後の頁"};

enum class Look { Raised, Pressed, None };

bool clickOpens(App& app) {
    return app.tk.menuChecked(thumbWindow(app), "f3m33");
}

int clickIcon(App& app) {
    return clickOpens(app) ? BmpClickPsh : BmpClick;
}

ui::Handle toolbarOfView(App& app) {
    return pictureBox(app, app.thumbs.ViewMode == 0 ? 1 : 10);
}

ui::Point iconOfView(App& app, int button) {
    return app.thumbs.ViewMode == 0 ? thumbButtonIcon(button) : infoButtonIcon(button);
}

// The one-pixel frame just outside a button's icon.
void drawFrame(App& app, int button, Look look) {
    const ui::Handle bar = toolbarOfView(app);
    if (bar == 0 || !app.tk.exists(bar))
        return;
    // Look::None keeps the face colour on all four sides, which wipes an earlier frame.
    ui::ColorRef topLeft = kToolbarFace, bottomRight = kToolbarFace;
    if (look == Look::Raised)
        topLeft = ui::colourOfCode(15), bottomRight = ui::colourOfCode(0);
    else if (look == Look::Pressed)
        topLeft = ui::colourOfCode(0), bottomRight = ui::colourOfCode(15);
    const ui::Point icon = iconOfView(app, button);
    // For an icon at 104, 5 the frame runs from 103, 4 to 124, 25, so it can be redrawn without
    // touching the icon.
    const int l = icon.x - 1, t = icon.y - 1, r = icon.x + kIconSize, b = icon.y + kIconSize;
    ui::Toolkit& tk = app.tk;
    tk.fillRect(bar, {l, t}, {r, t}, topLeft);
    tk.fillRect(bar, {l, t}, {l, b}, topLeft);
    tk.fillRect(bar, {l, b}, {r, b}, bottomRight);
    tk.fillRect(bar, {r, t}, {r, b}, bottomRight);
}

// Plain buttons take presses but get no raised frame while the pointer rests on them; No ignores
// presses too.
enum class Usable { No, Plain, Framed };

Usable usableCheck(App& app, int button) {
    const ThumbState& t = app.thumbs;
    if (!thumbWindowExists(app))
        return Usable::No;
    const ui::Handle window = thumbWindow(app);
    if ((button == 3 || button == 4) && !app.tk.menuEnabled(window, "f3m21"))
        return Usable::No;
    if (button == 6 && clickOpens(app))
        return Usable::Plain;
    const bool firstPage = t.PageNumber <= 1, lastPage = t.PageNumber >= t.PageCount;
    if (t.ViewMode == 0) {
        if ((button == 7 && firstPage) || (button == 8 && lastPage))
            return Usable::No;
    } else {
        // Here 7 and 8 go back and 9 and 10 go forward, unlike the thumbnail view, where 8 already
        // goes forward. On page 1 of 3 this refuses 7 and 8 and allows 9 and 10.
        if (((button == 7 || button == 8) && firstPage) ||
            ((button == 9 || button == 10) && lastPage))
            return Usable::No;
    }
    return Usable::Framed;
}

// The usable check as the loops run it: the raised frame is drawn when the button has one.
Usable checkAndFrame(App& app, int button) {
    const Usable u = usableCheck(app, button);
    if (u == Usable::Framed)
        drawFrame(app, button, Look::Raised);
    return u;
}

void setStatus(App& app, const std::string& text) {
    const ui::Handle status = editBox(app, 4);
    if (status != 0 && app.tk.exists(status))
        app.tk.setText(status, text);
}

// Where the information tool bar shows the tip of a button.
ui::Point infoTipPlace(int button) {
    const ui::Point icon = infoButtonIcon(button);
    // The tip lands 26 right of and 9 below the icon's corner: button 5 at 52, 35 gives column 2,
    // row 1 and the place 78, 44.
    const int column = (icon.x - 4) / kPitch, row = (icon.y - 5) / 30;
    return {30 + kPitch * column, 14 + 30 * row};
}

// Steps 3 of both loops: presses while the pointer stays on the button. `after` runs after each
// action (the click-to-open button's new tip).
template <class Hit, class Action, class After>
void pressLoop(App& app, int button, ui::Handle bar, Hit hit, Action action, After after) {
    ui::Toolkit& tk = app.tk;
    Usable usable = checkAndFrame(app, button);
    RestPoll rest;
    for (;;) {
        if (enterInBoxes(app))
            return;
        if (usable != Usable::No && tk.mouseDownIn(bar, ui::MouseButton::Left)) {
            drawFrame(app, button, Look::Pressed);
            // The press counts on release: the action waits until the left button is up, and runs
            // even if the pointer has slid off by then.
            RestPoll held;
            while (tk.mouseDown(ui::MouseButton::Left))
                held(app);
            drawFrame(app, button, Look::None);
            action(app, button);
            // The action may have closed the window, and then neither frame nor tip may be drawn.
            // Otherwise it may have changed what the button allows, for instance by reaching the
            // last page, so usability is worked out again.
            if (!thumbWindowExists(app))
                return;
            usable = checkAndFrame(app, button);
            after();
        }
        if (hit(app) != button)
            return;
        rest(app);
    }
}

void drawIcons(App& app, ui::Handle target, std::initializer_list<Icon> icons) {
    for (const Icon& i : icons)
        drawTableBitmap(app, target, i.bitmap, i.x, i.y);
}

void thumbnailBar(App& app) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle bar = pictureBox(app, 1);
    tk.hide(pictureBox(app, 10));
    tk.hide(pictureBox(app, 11));
    tk.setBackColour(bar, kToolbarFace);
    tk.clear(bar);
    drawIcons(app, bar,
              {{BmpHiraku1, 4, 5},
               {BmpHozon1, 28, 5},
               {BmpPrnt1, 52, 5},
               {BmpCopy21, 80, 5},
               {BmpDeltan, 104, 5},
               {BmpIchirani, 132, 5},
               {clickIcon(app), 156, 5},
               {BmpPage100 + 1, 184, 5},
               {BmpPage100 + 2, 208, 5},
               {BmpKaku2, 272, 5},
               {BmpShuku2, 296, 5},
               {BmpGall, 320, 5}});
    for (int x : {75, 127, 179, 267})
        drawTableBitmap(app, bar, BmpEdgeE, x, 2);
    drawTableBitmap(app, bar, BmpEdgeAy2, 0, 0);
    drawTableBitmap(app, bar, BmpEdgeF, 0, 28);
    tk.drawText(bar, 395, 6, "X", 0x000000);
    tk.show(bar);
    // The boxes fit between the icons by the widths set in setFonts: EDIT1 takes 232..263 before
    // the button at 272, EDIT2 ends at 391 ahead of the X, and EDIT3 ends where EDIT4 begins, at
    // 454.
    tk.move(editBox(app, 1), 232, -1);
    tk.move(editBox(app, 2), 344, -1);
    tk.move(editBox(app, 3), 406, -1);
    tk.move(editBox(app, 4), 454, -1);
    for (int n : {1, 2, 3, 4})
        tk.show(editBox(app, n));
}

void informationBar(App& app) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle panel = pictureBox(app, 10);
    tk.hide(pictureBox(app, 1));
    tk.setBackColour(panel, kToolbarFace);
    tk.clear(panel);
    // The icon at 76, 5 belongs to no button, as infoButtonAt refuses a fourth place in the first
    // row. The others are buttons 0 to 6.
    drawIcons(app, panel,
              {{BmpHiraku1, 4, 5},
               {BmpHozon1, 28, 5},
               {BmpPrnt1, 52, 5},
               {BmpGallTan, 76, 5},
               {BmpCopy21, 4, 35},
               {BmpDeltan, 28, 35},
               {BmpIchirang, 52, 35},
               {clickIcon(app), 76, 35}});
    PAGEICONS(app);
    tk.show(panel);
    tk.show(pictureBox(app, 11));
    for (int n : {2, 3, 4})
        tk.hide(editBox(app, n));
    tk.move(editBox(app, 1), 28, 95);
    tk.show(editBox(app, 1));
}

// Both bars get the new icons whichever is showing, at the places of buttons 3 and 4.
void copyAndDeleteIcons(App& app, bool marked) {
    const int copy = marked ? BmpCopy2 : BmpCopy21;
    const int del = marked ? BmpDel : BmpDeltan;
    drawIcons(app, pictureBox(app, 1), {{copy, 80, 5}, {del, 104, 5}});
    drawIcons(app, pictureBox(app, 10), {{copy, 4, 35}, {del, 28, 35}});
}

void moveCopyDelete(App& app, bool on) {
    const ui::Handle window = thumbWindow(app);
    for (const char* item : {"f3m21", "f3m22", "f3m23"})
        app.tk.setMenuEnabled(window, item, on);
    copyAndDeleteIcons(app, on);
}

} // namespace

namespace thumbs {

// Takes the window's outer corner, frame, caption and menu off the screen position. With the
// pointer at 300, 200, the window at 100, 50, a frame of 4 and caption and menu of 19 each, the
// result is 196, 108.
ui::Point clientCursor(App& app) {
    ui::Toolkit& tk = app.tk;
    const ui::Point p = tk.cursorPos();
    const ui::Rect outer = tk.outerRect(thumbWindow(app));
    return {p.x - outer.x - tk.frameWidth(),
            p.y - outer.y - tk.frameHeight() - tk.captionHeight() - tk.menuHeight()};
}

bool enterInBoxes(App& app) {
    const ui::Handle focus = app.tk.focusNow();
    // Without this test a focus of 0 would match a box whose handle is 0.
    if (focus == 0)
        return false;
    for (int n : {1, 2, 3, 7})
        if (editBox(app, n) == focus)
            return app.tk.keyDown(ui::vk::Return);
    return false;
}

void RestPoll::operator()(App& app) {
    app.core.Hooks.EndIfRequested(app);
    constexpr int kPollsBeforeLongWait = 100, kLongWaitMs = 50;
    // Past 100 polls the pause becomes 50 ms, so a pointer left resting costs little processor
    // time.
    const int ms = ++polls_ > kPollsBeforeLongWait ? kLongWaitMs : kPollMs;
    if (app.tk.eventPending())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
        app.tk.waitForEvent(ms);
}

void waitButtonsUp(App& app) {
    ui::Toolkit& tk = app.tk;
    RestPoll rest;
    while (tk.mouseDown(ui::MouseButton::Left) || tk.mouseDown(ui::MouseButton::Right))
        rest(app);
}

void showTipBox(App& app, const std::string& text, int x, int y) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle tip = pictureBox(app, 8);
    if (tip == 0 || !tk.exists(tip))
        return;
    // The margins leave room for the outline and for text starting at 4, 4: a text of 60 by 13
    // gives a box of 70 by 21, outlined from 0, 0 to 69, 20.
    const int w = tk.textWidth(tip, text) + 10;
    const int h = tk.textHeight(tip, text) + 8;
    tk.move(tip, x, y);
    tk.setOuterSize(tip, w, h);
    tk.clear(tip);
    tk.drawRect(tip, {0, 0}, {w - 1, h - 1}, 0x000000);
    tk.drawText(tip, 4, 4, text, 0x000000);
    tk.show(tip);
}

} // namespace thumbs

int thumbButtonAt(int x, int y) {
    if (x < 4 || x > 338 || y < 5 || y > 24)
        return -1;
    for (const Group& g : kThumbGroups) {
        if (x < g.left || x > g.right)
            continue;
        // For x 110 in the group from 80, k is 30 / 24 = 1, the icon ends at 123, and the result
        // is 3 + 1 = 4. For x 101, k is 0 but that icon ends at 99, so the gap yields -1.
        const int k = (x - g.left) / kPitch;
        if (x > g.left + kPitch * k + kIconSize - 1)
            return -1;
        return g.first + k;
    }
    return -1;
}

int infoButtonAt(int x, int y) {
    if (x < 4 || x > 91 || y < 5 || y > 84)
        return -1;
    for (const Row& r : kInfoRows) {
        if (y < r.top || y > r.top + kIconSize - 1)
            continue;
        // The x limit of 91 keeps k at 3 or less. At 60, 40 the row starts at 35, k is 56 / 24 =
        // 2, and the button is 3 + 2 = 5.
        const int k = (x - 4) / kPitch;
        if (r.first == 0 && k > 2)
            return -1;
        if (x > 4 + kPitch * k + kIconSize - 1)
            return -1;
        return r.first + k;
    }
    return -1;
}

ui::Point thumbButtonIcon(int button) {
    // Searching from the last group makes the first match the right one: 8 stops at the group
    // starting with 7 and gives 184 + 24 = 208. A negative number matches none and gets the place
    // of button 0.
    for (auto g = kThumbGroups.rbegin(); g != kThumbGroups.rend(); ++g)
        if (button >= g->first)
            return {g->left + kPitch * (button - g->first), 5};
    return {4, 5};
}

ui::Point infoButtonIcon(int button) {
    for (auto r = kInfoRows.rbegin(); r != kInfoRows.rend(); ++r)
        if (button >= r->first)
            return {4 + kPitch * (button - r->first), r->top};
    return {4, 5};
}

int THUMBTOOLBARHIT(App& app) {
    const ui::Handle bar = pictureBox(app, 1);
    // The window test rules out a bar that is hidden or covered. The client position then serves
    // as a position in the bar, which holds while the bar sits at the client area's top left
    // corner.
    if (!thumbWindowExists(app) || bar == 0 || app.tk.windowFromPoint(app.tk.cursorPos()) != bar)
        return -1;
    const ui::Point p = clientCursor(app);
    return thumbButtonAt(p.x, p.y);
}

int INFOTOOLBARHIT(App& app) {
    const ui::Handle panel = pictureBox(app, 10);
    if (!thumbWindowExists(app) || panel == 0 ||
        app.tk.windowFromPoint(app.tk.cursorPos()) != panel)
        return -1;
    const ui::Point p = clientCursor(app);
    return infoButtonAt(p.x, p.y);
}

bool BUTTONUSABLE(App& app, int button) {
    return usableCheck(app, button) != Usable::No;
}

std::string thumbTip(App& app, int button) {
    if (button == 6)
        return std::string("クリック後、原画像を表示") + (clickOpens(app) ? "する。" : "しない。");
    return kThumbTips.at(std::size_t(button));
}

std::string infoTip(App& app, int button) {
    if (button == 6)
        return std::string("クリック後原画像を表示") + (clickOpens(app) ? "する" : "しない");
    return kInfoTips.at(std::size_t(button));
}

std::string clickSwitchedTip(App& app) {
    return thumbTip(app, 6);
}

void THUMBTOOLBAR(App& app) {
    const int button = THUMBTOOLBARHIT(app);
    if (button < 0)
        return;
    setStatus(app, thumbTip(app, button));
    pressLoop(app, button, pictureBox(app, 1), THUMBTOOLBARHIT, THUMBBUTTON, [&] {
        if (button == 6)
            setStatus(app, clickSwitchedTip(app));
    });
    statusReset(app);
    // After a change to the information view drawFrame would aim at the other bar, so the frame is
    // wiped only while this view still shows.
    if (thumbWindowExists(app) && app.thumbs.ViewMode == 0)
        drawFrame(app, button, Look::None);
}

void INFOTOOLBAR(App& app) {
    const int button = INFOTOOLBARHIT(app);
    if (button < 0)
        return;
    const ui::Point place = infoTipPlace(button);
    showTipBox(app, infoTip(app, button), place.x, place.y);
    pressLoop(app, button, pictureBox(app, 10), INFOTOOLBARHIT, INFOBUTTON, [&] {
        if (button == 6)
            showTipBox(app, clickSwitchedTip(app), place.x, place.y);
    });
    if (!thumbWindowExists(app))
        return;
    app.tk.hide(pictureBox(app, 8));
    if (app.thumbs.ViewMode == 1)
        drawFrame(app, button, Look::None);
}

void FORM3TOOLBAR(App& app) {
    if (app.thumbs.ViewMode == 0)
        thumbnailBar(app);
    else
        informationBar(app);
    // Building either bar also sends the view back to the first entry.
    app.thumbs.CurrentIndex = 0;
}

void MARKENTRY(App& app) {
    const int i = app.thumbs.HoverIndex;
    // HoverIndex may point past the end once files have been dropped from the list, so it is
    // checked before the write.
    if (i >= 0 && i < app.folders.ImageCount)
        app.folders.ImageList[i].mark = 1;
    MARKEDSTATE(app);
}

void MARKEDSTATE(App& app) {
    moveCopyDelete(app, true);
}

void NOTHINGMARKED(App& app) {
    moveCopyDelete(app, false);
}
