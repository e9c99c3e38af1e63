/*
 * Builds the templates of the individual image window, its form and its menu, and registers both
 * with the toolkit. The form refers to the menu by its name, and the window code looks up controls
 * and menu items by the names given here, so a name must be changed in both places. Some
 * positions, fonts and colours are set once more when the window is created.
 */
#include "viewer/Forms.h"

#include "ui/Toolkit.h"

namespace {

// The two size boxes differ only in name and x. createImageWindow sets the same top, size and font
// height again, so a change made only here does not last.
ui::ControlTemplate sizeBox(const char* name, int x) {
    ui::ControlTemplate c = ui::controlTemplate(ui::ControlKind::Edit, name, {x, -1, 48, 27});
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
    f.raisesKeys = true;  // stepping, zoom and close
    f.raisesWheel = true; // zoom

    ui::ControlTemplate tip = ui::controlTemplate(K::Picture, "PICTURE9", {0, 38, 96, 88});
    tip.style.hidden = true;
    tip.backColour = 0xE0FFFF;
    tip.font = ui::FontSpec{"ＭＳ Ｐゴシック", 13, false};
    ui::ControlTemplate strip = ui::controlTemplate(K::Picture, "PICTURE2", {0, 0, 2000, 30});
    strip.backColour = kToolbarFace;
    strip.font = ui::FontSpec{"ＭＳ Ｐゴシック", 15, false};
    // Both OLE controls start hidden and share one rectangle directly below the strip, which is 30
    // pixels high.
    ui::ControlTemplate ole1 = ui::controlTemplate(K::OleClient, "OLECLIENT1", {0, 30, 96, 88});
    ui::ControlTemplate ole2 = ui::controlTemplate(K::OleClient, "OLECLIENT2", {0, 30, 96, 88});
    ole1.style.hidden = ole2.style.hidden = true;
    // Earlier controls lie above later ones: the tip box and the size boxes above the strip.
    f.controls = {tip, sizeBox("EDIT5", 300), sizeBox("EDIT6", 380), strip, ole1, ole2};
    return f;
}

// The shortcut in a caption is only text; the accelerator passed beside it is a separate value, so
// the two have to be changed together.
ui::MenuTemplate imageMenu() {
    const ui::Accelerator ctrlG{'G', true}, ctrlC{'C', true}, del{ui::vk::Delete};
    const ui::Accelerator ctrlR{'R', true}, ctrlL{'L', true}, ctrlH{'H', true};
    ui::MenuItem file = ui::menuItem("f5m1", "ファイル(&F)");
    file.children = {ui::menuItem("f5m11", "開　　く(&O)..."),
                     ui::menuItem("f5m12", "上書き保存(&S)"),
                     ui::menuItem("f5m13", "名前を付けて保存(&A)..."),
                     ui::menuItem("f5m14", "印　　刷(&P)..."), ui::menuItem("f5m15", "閉じる(&X)")};
    ui::MenuItem edit = ui::menuItem("f5m2", "編集(&E)");
    edit.children = {ui::menuItem("f5m21", "加工・装飾・修正(&U)"),
                     ui::menuItem("f5m22", "移動(&M)              Ctrl+G", ctrlG),
                     ui::menuItem("f5m23", "コピー(&C)            Ctrl+C", ctrlC),
                     ui::menuItem("f5m24", "削　  除(&D)          Del", del),
                     ui::menuItem("f5m25", "クリップボードにコピー"),
                     ui::menuItem("f5m26", "背　景　色(&B)..."),
                     ui::menuSeparator(),
                     ui::menuItem("f5m271", "右に回転(&T)          Ctrl+R", ctrlR),
                     ui::menuItem("f5m272", "左に回転(&L)          Ctrl+L", ctrlL),
                     ui::menuItem("f5m273", "左右反転(&H)          Ctrl+H", ctrlH)};
    ui::MenuItem view = ui::menuItem("f5m3", "表示(&V)");
    view.children = {ui::menuItem("f5m31", "全画面表示(&F)        F11"),
                     ui::menuItem("f5m32", "スライドショー(&W)...")};
    return {"MENU2", {file, edit, view}};
}

} // namespace

// createImageWindow calls this when the toolkit has no FORM5 yet and creates the window from it
// right after. The menu is registered ahead of the form that names it.
void registerViewerForms(ui::Toolkit& tk) {
    tk.registerMenu(imageMenu());
    tk.registerForm(imageForm());
}
