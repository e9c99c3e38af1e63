/*
 * Describes the folder window, its menu and the notice window as templates and registers them with
 * the toolkit. The main form refers to its menu by name, so the string in mainForm must match the
 * one formMenu returns. Sizes given here are starting values that the folder window code replaces
 * at run time.
 */
#include "folders/Forms.h"

#include "ui/Toolkit.h"

namespace {

ui::MenuItem item(const char* name, const char* caption) {
    ui::MenuItem m;
    m.name = name;
    m.caption = caption;
    return m;
}

ui::MenuItem separator() {
    ui::MenuItem m;
    m.separator = true;
    return m;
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

ui::FormTemplate mainForm() {
    ui::FormTemplate f;
    f.name = "MAINFORM";
    f.caption = "フォルダウィンドウ";
    // Holds only until FOLDERCOMBO fits the window to the widest folder and moves it to (0, 0).
    f.outer = {159, 199, 518, 68};
    f.icon = "CAT4";
    f.font = {"ＭＳ ゴシック", 18, false};
    f.menu = "FORMMENU";
    ui::ControlTemplate combo;
    combo.kind = ui::ControlKind::Combo;
    combo.name = "COMBO1";
    // Starting at x = 112 keeps the combo box clear of the open-folder button, drawn at x = 3 to
    // 24.
    combo.rect = {112, 0, 1000, 500};
    combo.style.vscroll = true;
    combo.style.border = true;
    combo.textColour = 0x000000;
    combo.backColour = 0xFFFFFF;
    combo.font = ui::FontSpec{"ＭＳ Ｐゴシック", 10, false};
    f.controls.push_back(combo);
    return f;
}

ui::FormTemplate noticeForm() {
    ui::FormTemplate f;
    f.name = "FORM4";
    f.caption = "";
    // Nothing can be seen of the notice until drawNotice or drawToolTip gives it a size.
    f.outer = {0, 0, 0, 0};
    // Both draw their outlines at the edges of the outer size, which leaves no room for a caption
    // or frame.
    f.style.caption = false;
    f.style.sysMenu = false;
    f.style.sizingFrame = false;
    f.style.minBox = false;
    f.style.maxBox = false;
    f.style.closeBox = false;
    f.style.popup = true;
    f.style.toolWindow = true;
    f.font = {"ＭＳ Ｐゴシック", 13, false};
    // Must equal NoticeBack in FolderWindow.cpp, which restoreNotice puts back after a search.
    f.backColour = 0xE0FFFF;
    // The progress line of the whole-home search, below the wait text.
    ui::ControlTemplate edit;
    edit.kind = ui::ControlKind::Edit;
    edit.name = "EDIT10";
    edit.rect = {16, 72, 408, 24};
    // Hidden at first because the tool tip shares this window and has no use for the line.
    edit.style.hidden = true;
    edit.style.readOnly = true;
    edit.font = ui::FontSpec{"ＭＳ Ｐゴシック", 14, false};
    f.controls.push_back(edit);
    return f;
}

} // namespace

void registerFolderForms(ui::Toolkit& tk) {
    tk.registerMenu(formMenu());
    tk.registerForm(mainForm());
    tk.registerForm(noticeForm());
}
