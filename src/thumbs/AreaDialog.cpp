/*
 * Asks for the size of the drawing area in a modal dialog, and searches for the largest square
 * thumbnail that puts the folder on one page. ThumbState carries the data both ways: AREADIALOG
 * writes the current sizes and ranges there as text, the dialog's procedure copies them into the
 * controls and on OK copies the edited texts back, and AREADIALOG then checks and applies them.
 * ONEPAGEFIT bypasses the dialog and tries sizes through LAYOUT, reading PageCount after each.
 * Both finish with SHOWPAGE once the new sizes are stored.
 */
#include "thumbs/AreaDialog.h"

#include "core/App.h"
#include "thumbs/ThumbLayout.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/ToolbarBoxes.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kForm = "RSIZE_INP";
constexpr const char* kFont = "ＭＳ Ｐゴシック";

// Labels and the frame are white on black.
ui::ControlTemplate whiteOnBlack(ui::ControlTemplate c) {
    c.textColour = 0xFFFFFF;
    c.backColour = 0x000000;
    return c;
}

// Four characters still admit 0 or a number above the maximum, so AREADIALOG checks the range
// itself.
ui::ControlTemplate sizeEdit(const char* name, ui::Rect rect) {
    ui::ControlTemplate c = ui::controlTemplate(ui::ControlKind::Edit, name, rect);
    c.maxLength = 4;
    c.style.border = true;
    return c;
}

ui::FormTemplate areaForm() {
    using K = ui::ControlKind;
    ui::FormTemplate f;
    f.name = kForm;
    f.caption = "幅と高さの入力";
    f.outer = {88, 116, 410, 240};
    f.style.sizingFrame = false;
    f.style.minBox = false;
    f.style.maxBox = false;
    f.font = {kFont, 14, false};
    f.backColour = 0x000000;
    f.defaultButton = "RSIZE_BTN7";
    // Earlier controls lie above later ones: the labels and boxes above the frame.
    f.controls = {
        whiteOnBlack(ui::controlTemplate(K::Static, "RSIZE_TXT11", {266, 35, 48, 14}, "範     囲")),
        whiteOnBlack(ui::controlTemplate(K::Static, "RSIZE_TXT7", {91, 56, 64, 14}, "現在の幅")),
        whiteOnBlack(ui::controlTemplate(K::Static, "RSIZE_TXT8", {91, 98, 72, 14}, "現在の高さ")),
        sizeEdit("RSIZE_ED11", {175, 56, 63, 21}),
        sizeEdit("RSIZE_ED12", {175, 91, 63, 21}),
        whiteOnBlack(ui::controlTemplate(K::Static, "RSIZE_TXT9", {259, 63, 80, 14})),
        whiteOnBlack(ui::controlTemplate(K::Static, "RSIZE_TXT10", {259, 98, 80, 14})),
        ui::controlTemplate(K::Button, "RSIZE_BTN7", {105, 154, 70, 28}, "OK"),
        ui::controlTemplate(K::Button, "RSIZE_BTN8", {224, 154, 77, 28}, "キャンセル"),
        whiteOnBlack(
            ui::controlTemplate(K::Group, "GROUP3", {49, 14, 300, 119}, "描画領域の大きさ指定")),
    };
    return f;
}

void dialogStart(App& app, ui::Handle dialog) {
    ui::Toolkit& tk = app.tk;
    const ThumbState& t = app.thumbs;
    auto attach = [&](const char* prefix, int n) {
        return tk.control(dialog, std::string(prefix) + std::to_string(n));
    };
    const ui::Handle txt7 = attach("RSIZE_TXT", 7), txt8 = attach("RSIZE_TXT", 8);
    const ui::Handle txt9 = attach("RSIZE_TXT", 9), txt10 = attach("RSIZE_TXT", 10);
    const ui::Handle txt11 = attach("RSIZE_TXT", 11);
    const ui::Handle ed11 = attach("RSIZE_ED", 11), ed12 = attach("RSIZE_ED", 12);
    for (ui::Handle label : {txt7, txt8, txt11})
        tk.setFont(label, {kFont, 14, false});
    for (ui::Handle h : {txt9, txt10, ed11, ed12})
        tk.setFont(h, {kFont, 13, false});
    // These moves override the template: the width edit goes from y 56 to 53, the height edit from
    // 91 to 94, and the width's range from 63 to 58.
    tk.move(ed11, 175, 53);
    tk.move(ed12, 175, 94);
    tk.move(txt9, 259, 58);
    tk.setText(ed11, t.AreaWidthText);
    tk.setText(txt9, t.AreaWidthRange);
    tk.setText(ed12, t.AreaHeightText);
    tk.setText(txt10, t.AreaHeightRange);
    tk.setFocus(ed11);
    tk.selectAll(ed11);
}

// Rounds to the nearest pixel, halves away from zero: a leading number of 12.5 gives 13.
int newSide(const std::string& text) {
    return int(std::lround(leadingNumber(text)));
}

// Both sides are set before LAYOUT runs, and they stay in ThumbState, so the last call decides the
// size that is kept.
void layoutSquare(App& app, int side) {
    app.thumbs.ThumbWidth = side;
    app.thumbs.ThumbHeight = side;
    LAYOUT(app);
}

} // namespace

void registerAreaForm(ui::Toolkit& tk) {
    tk.registerForm(areaForm());
}

std::string areaRangeText(int maximum) {
    return "( 1 ～ " + std::to_string(maximum) + " )";
}

void AREADIALOGPROC(App& app, ui::Event& event) {
    ui::Toolkit& tk = app.tk;
    ThumbState& t = app.thumbs;
    if (event.kind == ui::EventKind::Start) {
        dialogStart(app, event.window);
    } else if (event.procedure == "RSIZE_BTN7_ON") {
        // The texts are read before endModal, while the edits still exist.
        t.AreaWidthResult = tk.text(tk.control(event.window, "RSIZE_ED11"));
        t.AreaHeightResult = tk.text(tk.control(event.window, "RSIZE_ED12"));
        tk.endModal(event.window, 0);
    } else if (event.procedure == "RSIZE_BTN8_ON") {
        // A result of 1 makes AREADIALOG return before it reads the result texts, which Cancel
        // leaves as they were.
        tk.endModal(event.window, 1);
    }
    // RSIZE_INP_END: the controls go with the dialog; nothing is kept of them.
}

void AREADIALOG(App& app) {
    ui::Toolkit& tk = app.tk;
    ThumbState& t = app.thumbs;
    const CoreState& c = app.core;
    if (!tk.hasForm(kForm))
        registerAreaForm(tk);
    // Set before runModal, because the Start event reads them; the two size texts are also what
    // the answer is compared with afterwards.
    t.AreaWidthText = std::to_string(t.AreaWidth);
    t.AreaHeightText = std::to_string(t.AreaHeight);
    t.AreaWidthRange = areaRangeText(c.MaxClientWidth);
    t.AreaHeightRange = areaRangeText(c.MaxClientHeight);
    const int result = tk.runModal(kForm, [&app](ui::Event& e) { AREADIALOGPROC(app, e); });
    if (result != 0)
        return;
    if (t.AreaWidthResult == t.AreaWidthText && t.AreaHeightResult == t.AreaHeightText)
        return;
    const int w = newSide(t.AreaWidthResult), h = newSide(t.AreaHeightResult);
    // Both sides are checked before either is stored, so a valid width with a height of 0 changes
    // neither.
    if (w < 1 || w > c.MaxClientWidth || h < 1 || h > c.MaxClientHeight) {
        tk.beep();
        return;
    }
    t.AreaWidth = w;
    // Thumbnails only shrink here, each side on its own: a 200 x 200 thumbnail in an area narrowed
    // to 150 becomes 150 wide and stays 200 high if the height allows.
    t.ThumbWidth = std::min(t.ThumbWidth, t.AreaWidth);
    t.AreaHeight = h;
    t.ThumbHeight = std::min(t.ThumbHeight, t.AreaHeight);
    SHOWPAGE(app);
}

void ONEPAGEFIT(App& app) {
    ThumbState& t = app.thumbs;
    const CoreState& c = app.core;
    t.AreaWidth = c.MaxClientWidth;
    t.AreaHeight = c.MaxClientHeight;
    t.CurrentIndex = 0;
    // No thumbnail is larger than the area; an empty list fits at any size.
    const int largest = std::max(std::min(c.MaxClientWidth, c.MaxClientHeight), 1);
    // With a smaller side of 80 the search starts at 80, and the first loop ends after one layout.
    int side = std::min(100, largest);
    for (;;) {
        layoutSquare(app, side);
        if (t.PageCount > 1 || side >= largest)
            break;
        ++side;
    }
    // The side that spilled onto a second page is one too large: if 120 is the last that fits, the
    // loop stops at 121 and this returns to 120.
    if (t.PageCount > 1)
        side = std::max(side - 1, 1);
    // Needed even after growing, since the last layout may be the one that spilled; when 100 was
    // already too large, this loop walks down from 99.
    for (;;) {
        layoutSquare(app, side);
        if (t.PageCount == 1 || side <= 1)
            break;
        --side;
    }
    app.tk.move(thumbs::thumbWindow(app), 0, 0);
    SHOWPAGE(app);
}
