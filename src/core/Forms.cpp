#include "core/Forms.h"

#include "ui/Toolkit.h"

namespace {

ui::MenuItem item(const char* name, const char* caption, ui::Accelerator accel = {}) {
    ui::MenuItem m;
    m.name = name;
    m.caption = caption;
    m.accel = accel;
    return m;
}

ui::MenuItem separator(const char* name = "") {
    ui::MenuItem m;
    m.name = name;
    m.separator = true;
    return m;
}

ui::FormTemplate mainForm() {
    ui::FormTemplate f;
    f.name = "MAINFORM";
    f.caption = "フォルダウィンドウ";
    f.outer = {159, 199, 518, 68};
    f.icon = "CAT4";
    f.font = {"ＭＳ ゴシック", 18, false};
    f.menu = "FORMMENU";
    f.raisesResize = true;
    ui::ControlTemplate combo;
    combo.kind = ui::ControlKind::Combo;
    combo.name = "COMBO1";
    combo.rect = {112, 0, 1000, 500};
    combo.style.vscroll = true;
    combo.style.border = true;
    combo.textColour = 0x000000;
    combo.backColour = 0xFFFFFF;
    combo.font = ui::FontSpec{"ＭＳ Ｐゴシック", 10, false};
    f.controls.push_back(combo);
    return f;
}

ui::MenuTemplate formMenu() {
    ui::MenuItem open = item("hiraku", "開く(&O)...");
    open.children = {item("opensub", "フォルダを開く(&H)..."), separator(),
                     item("fopensub", "ファイルを開く(&L)...")};
    ui::MenuItem file = item("file1", "ファイル(&F)");
    file.children = {open, separator(), item("owari", "Lumicade Studioの終了(&X)")};
    return {"FORMMENU",
            {file, item("gfind", "画像データ検索(&S)"), item("option", "オプション(&O)")}};
}

ui::FormTemplate noticeForm() {
    ui::FormTemplate f;
    f.name = "FORM4";
    f.outer = {0, 0, 0, 0};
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
    edit.style.hidden = true;
    edit.style.readOnly = true;
    f.controls.push_back(edit);
    return f;
}

ui::MenuTemplate contextMenu() {
    const ui::Accelerator ctrlG{'G', true}, ctrlC{'C', true}, del{ui::vk::Delete};
    ui::MenuItem sharp = item("sel4", "鮮明画像(&I)");
    sharp.enabled = false;
    ui::MenuItem popup = item("popup", "popup");
    popup.children = {item("sel1", "開　　く(&O)"),
                      separator("sep1"),
                      item("sel21", "ファイルの移動(&M)            Ctrl+G", ctrlG),
                      item("sel22", "ファイルのコピー(&C)          Ctrl+C", ctrlC),
                      item("sel23", "ファイルの削除(&D)            Del", del),
                      separator("sep2"),
                      item("sel3", "名前の変更(&N)"),
                      separator("sep3"),
                      sharp,
                      separator("sep4"),
                      item("sel5", "画像情報(&R)")};
    return {"MENU3", {popup}};
}

ui::MenuTemplate areaMenu() {
    ui::MenuItem popup = item("popup2", "popup2");
    popup.children = {item("m4sel1", "フォルダ内の全画像を１頁で表示"),
                      item("m4sel2", "描画領域の大きさ指定")};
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
