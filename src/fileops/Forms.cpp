/*
 * Builds the template of FORM6, the window that shows the source and destination of a copy or
 * move, and registers it with the toolkit. copyForm sets up the window and calls addGroup once for
 * each of the two files. The check boxes, previews and buttons start hidden, which leaves the
 * message line, labels and value boxes.
 */
#include "fileops/Forms.h"

#include "ui/Toolkit.h"

#include <string>

namespace {

constexpr const char* kFont = "ＭＳ Ｐゴシック";

ui::ControlTemplate control(ui::ControlKind kind, const std::string& name, ui::Rect rect,
                            const char* caption = "", bool hidden = false) {
    ui::ControlTemplate c = ui::controlTemplate(kind, name, rect, caption);
    c.style.hidden = hidden;
    return c;
}

// One information frame (source at top 48, destination at top 144) with its controls.
void addGroup(ui::FormTemplate& f, int top, const char* group, const char* caption,
              const char* checkScaled, const char* checkActual, const char* preview,
              const char* values, int firstLabel) {
    using K = ui::ControlKind;
    f.controls.push_back(control(K::Check, checkScaled, {48, top + 24, 80, 16}, "伸縮画像", true));
    f.controls.push_back(control(K::Check, checkActual, {48, top + 48, 80, 16}, "原寸画像", true));
    // 64 by 54 holds the two-pixel frame of drawSunkenFrame around a picture of at most 60 by 50,
    // so these sizes change together.
    f.controls.push_back(control(K::Picture, preview, {128, top + 16, 64, 54}, "", true));
    const char* labels[] = {"アドレス", "サイズ", "更新日時"};
    for (int i = 0; i < 3; ++i) {
        // firstLabel 1 gives TEXT1 to TEXT3 and 4 gives TEXT4 to TEXT6; starts less than three
        // apart would repeat a name.
        const std::string name = "TEXT" + std::to_string(firstLabel + i);
        f.controls.push_back(control(K::Static, name, {208, top + 24 + 16 * i, 48, 14}, labels[i]));
    }
    f.controls.push_back(control(K::Picture, values, {256, top + 16, 216, 60}));
    f.controls.push_back(control(K::Group, group, {24, top, 450, 80}, caption));
}

ui::FormTemplate copyForm() {
    using K = ui::ControlKind;
    ui::FormTemplate f;
    f.name = "FORM6";
    f.caption = "コピー、移動及び上書きの確認";
    f.outer = {0, 0, 496, 256};
    f.style.sysMenu = false;
    f.style.sizingFrame = false;
    f.style.minBox = false;
    f.style.maxBox = false;
    f.style.closeBox = false;
    f.font = {kFont, 15, false};
    // FITMESSAGE fits its line to this width of 380 pixels.
    f.controls.push_back(control(K::Picture, "PICTURE7", {96, 16, 380, 20}));
    addGroup(f, 48, "GROUP1", "コピー元の情報", "CHECK1", "CHECK2", "PICTURE3", "PICTURE5", 1);
    addGroup(f, 144, "GROUP2", "コピー先の情報", "CHECK3", "CHECK4", "PICTURE4", "PICTURE6", 4);
    const char* buttons[][2] = {
        {"BUTTON2", "はい"}, {"BUTTON3", "全て上書き"}, {"BUTTON4", "いいえ"}, {"BUTTON5", "中止"}};
    // The buttons reach from 240 to 264, past the outer height of 256, so the form must grow
    // before they show in full.
    const int lefts[] = {32, 144, 256, 376};
    for (int i = 0; i < 4; ++i)
        f.controls.push_back(
            control(K::Button, buttons[i][0], {lefts[i], 240, 80, 24}, buttons[i][1], true));
    return f;
}

} // namespace

void registerFileOpsForms(ui::Toolkit& tk) {
    tk.registerForm(copyForm());
}
