/*
 * Describes two windows and three menus as plain template values and registers them with the
 * toolkit. Each builder fills a local template and returns it, and nothing is kept here
 * afterwards. Forms, menus and controls are tied together by their name strings, so a name changed
 * here has to change wherever it is used, as with MAINFORM in the close event that
 * catchEndRequests posts.
 */
#include "core/Forms.h"

#include "ui/Toolkit.h"

namespace {

ui::FormTemplate mainForm() {
    ui::FormTemplate f;
    f.name = "MAINFORM";
    f.caption = "フォルダウィンドウ";
    f.outer = {159, 199, 518, 68};
    f.icon = "CAT4";
    f.font = {"ＭＳ ゴシック", 18, false};
    // Has to match the name that formMenu gives its template.
    f.menu = "FORMMENU";
    f.raisesResize = true;
    f.acceptsFiles = true; // a folder or picture dropped here opens as from the command line
    ui::ControlTemplate combo;
    combo.kind = ui::ControlKind::Combo;
    combo.name = "COMBO1";
    combo.rect = {112, 0, 1000, 500};
    combo.style.vscroll = true;
    combo.style.border = true;
    combo.textColour = 0x000000;
    combo.backColour = 0xFFFFFF;
    combo.font = ui::FontSpec{"ＭＳ Ｐゴシック", 10, false};
    // push_back stores a copy, so the combo must be complete by now; later changes to the local
    // would not reach the form.
    f.controls.push_back(combo);
    return f;
}

ui::MenuTemplate formMenu() {
    ui::MenuItem open = ui::menuItem("hiraku", "開く(&O)...");
    // The submenu is filled before open goes into the file menu below, because the braces there
    // copy it.
    open.children = {ui::menuItem("opensub", "フォルダを開く(&H)..."), ui::menuSeparator(),
                     ui::menuItem("fopensub", "ファイルを開く(&L)...")};
    ui::MenuItem file = ui::menuItem("file1", "ファイル(&F)");
    file.children = {open, ui::menuSeparator(), ui::menuItem("owari", "Lumicade Studioの終了(&X)")};
    return {"FORMMENU",
            {file, ui::menuItem("gfind", "画像データ検索(&S)"),
             ui::menuItem("option", "オプション(&O)")}};
}

ui::FormTemplate noticeForm() {
    ui::FormTemplate f;
    f.name = "FORM4";
    f.outer = {0, 0, 0, 0};
    // Resets the style to its type's defaults, so the flags set below are the only departures from
    // them.
    f.style = {};
    f.style.caption = f.style.sysMenu = f.style.sizingFrame = false;
    f.style.minBox = f.style.maxBox = f.style.closeBox = false;
    f.style.popup = true;
    f.style.toolWindow = true;
    f.style.topMost = true;
    f.font = {"ＭＳ Ｐゴシック", 13, false};
    f.backColour = 0xE0FFFF;
    ui::ControlTemplate edit;
    edit.kind = ui::ControlKind::Edit;
    edit.name = "EDIT10";
    edit.rect = {16, 76, 408, 24};
    // The box starts out of sight and cannot be typed into; showing it is left to other code.
    edit.style.hidden = true;
    edit.style.readOnly = true;
    f.controls.push_back(edit);
    return f;
}

ui::MenuTemplate contextMenu() {
    // The key names also stand in the item labels below as plain text, so changing a shortcut
    // means changing its label too.
    const ui::Accelerator ctrlG{'G', true}, ctrlC{'C', true}, del{ui::vk::Delete};
    ui::MenuItem sharp = ui::menuItem("sel4", "鮮明画像(&I)");
    // The sharp picture entry starts disabled.
    sharp.enabled = false;
    ui::MenuItem popup = ui::menuItem("popup", "popup");
    popup.children = {ui::menuItem("sel1", "開　　く(&O)"),
                      ui::menuSeparator("sep1"),
                      ui::menuItem("sel21", "ファイルの移動(&M)            Ctrl+G", ctrlG),
                      ui::menuItem("sel22", "ファイルのコピー(&C)          Ctrl+C", ctrlC),
                      ui::menuItem("sel23", "ファイルの削除(&D)            Del", del),
                      ui::menuSeparator("sep2"),
                      ui::menuItem("sel3", "名前の変更(&N)"),
                      ui::menuSeparator("sep3"),
                      sharp,
                      ui::menuSeparator("sep4"),
                      ui::menuItem("sel5", "画像情報(&R)")};
    // The menu has a single top item, and the entries are its children; areaMenu has the same
    // shape.
    return {"MENU3", {popup}};
}

ui::MenuTemplate areaMenu() {
    ui::MenuItem popup = ui::menuItem("popup2", "popup2");
    popup.children = {ui::menuItem("m4sel1", "フォルダ内の全画像を１頁で表示"),
                      ui::menuItem("m4sel2", "描画領域の大きさ指定")};
    return {"MENU4", {popup}};
}

} // namespace

void registerCoreForms(ui::Toolkit& tk) {
    tk.registerMenu(formMenu());
    tk.registerForm(mainForm());
    tk.registerForm(noticeForm());
    tk.registerMenu(contextMenu());
    tk.registerMenu(areaMenu());
}
