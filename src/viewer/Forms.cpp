#include "viewer/Forms.h"

#include "ui/Toolkit.h"

namespace {

ui::MenuItem item(const char* name, const char* caption, ui::Accelerator accel = {}) {
    ui::MenuItem m;
    m.name = name;
    m.caption = caption;
    m.accel = accel;
    return m;
}

ui::ControlTemplate control(ui::ControlKind kind, const char* name, ui::Rect rect) {
    ui::ControlTemplate c;
    c.kind = kind;
    c.name = name;
    c.rect = rect;
    return c;
}

ui::ControlTemplate sizeBox(const char* name, int x) {
    ui::ControlTemplate c = control(ui::ControlKind::Edit, name, {x, -1, 48, 27});
    c.style.border = true;
    c.maxLength = 5;
    c.font = ui::FontSpec{"ＭＳ Ｐゴシック", 17, false};
    return c;
}

ui::FormTemplate imageForm() {
    using K = ui::ControlKind;
    ui::FormTemplate f;
    f.name = "FORM5";
    f.caption = "個別画像ウィンドウ";
    f.outer = {0, 0, 800, 738};
    f.icon = "kuruma";
    f.font = {"ＭＳ Ｐゴシック", 15, false};
    f.menu = "MENU2";
    f.acceptsFiles = true;

    ui::ControlTemplate tip = control(K::Picture, "PICTURE9", {0, 38, 96, 88});
    tip.style.hidden = true;
    tip.backColour = 0xE0FFFF;
    tip.font = ui::FontSpec{"ＭＳ Ｐゴシック", 13, false};
    ui::ControlTemplate strip = control(K::Picture, "PICTURE2", {0, 0, 2000, 30});
    strip.backColour = kToolbarFace;
    strip.font = ui::FontSpec{"ＭＳ Ｐゴシック", 15, false};
    ui::ControlTemplate ole1 = control(K::OleClient, "OLECLIENT1", {0, 30, 96, 88});
    ui::ControlTemplate ole2 = control(K::OleClient, "OLECLIENT2", {0, 30, 96, 88});
    ole1.style.hidden = ole2.style.hidden = true;
    // Earlier controls lie above later ones: the tip box and the size boxes above the strip.
    f.controls = {tip, sizeBox("EDIT5", 300), sizeBox("EDIT6", 380), strip, ole1, ole2};
    return f;
}

ui::MenuTemplate imageMenu() {
    const ui::Accelerator ctrlG{'G', true}, ctrlC{'C', true}, del{ui::vk::Delete};
    ui::MenuItem file = item("f5m1", "ファイル(&F)");
    file.children = {item("f5m11", "開　　く(&O)..."), item("f5m12", "上書き保存(&S)"),
                     item("f5m13", "名前を付けて保存(&A)..."), item("f5m14", "印　　刷(&P)..."),
                     item("f5m15", "閉じる(&X)")};
    ui::MenuItem edit = item("f5m2", "編集(&E)");
    edit.children = {item("f5m21", "加工・装飾・修正(&U)"),
                     item("f5m22", "移動(&M)              Ctrl+G", ctrlG),
                     item("f5m23", "コピー(&C)            Ctrl+C", ctrlC),
                     item("f5m24", "削　  除(&D)          Del", del),
                     item("f5m25", "クリップボードにコピー"),
                     item("f5m26", "背　景　色(&B)...")};
    return {"MENU2", {file, edit}};
}

} // namespace

void registerViewerForms(ui::Toolkit& tk) {
    tk.registerMenu(imageMenu());
    tk.registerForm(imageForm());
}
