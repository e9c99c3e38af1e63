/*
 * Builds the thumbnail window's menu and form as plain values and hands them to the toolkit. The
 * menu functions return finished headings, and small helpers take an item or control by value and
 * return it with a style or state changed, so their calls nest inside the lists. The names given
 * here tie the templates to other code: INFOPAGE disables "f3m34" and "f3m37", and the click on an
 * information row reads the tick of "f3m33". A changed name must therefore be changed there too.
 */
#include "thumbs/Forms.h"

#include "ui/Toolkit.h"

namespace {

// Works on its own copy, so the result can go straight into a menu's list. This is only the state
// at registration; setMenuEnabled changes it on a window.
ui::MenuItem disabled(ui::MenuItem m) {
    m.enabled = false;
    return m;
}

ui::MenuItem checked(ui::MenuItem m) {
    m.checked = true;
    return m;
}

ui::MenuItem fileMenu() {
    return ui::menuHeading("f3m1", "ファイル(&F)",
                           {ui::menuItem("f3m10", "開く(&O)..."),
                            ui::menuItem("f3m11", "全画面保存(&S)..."),
                            ui::menuItem("f3m12", "全画面印刷(&P)..."), ui::menuSeparator(),
                            ui::menuItem("f3m13", "閉じる(&X)")});
}

ui::MenuItem editMenu() {
    // The key is written twice, here and as padded text in the item's caption, so a changed
    // shortcut needs both edits.
    const ui::Accelerator ctrlG{'G', true}, ctrlC{'C', true}, del{ui::vk::Delete};
    const ui::Accelerator ctrlA{'A', true}, ctrlZ{'Z', true};
    const ui::Accelerator ctrlR{'R', true}, ctrlL{'L', true}, ctrlH{'H', true};
    return ui::menuHeading(
        "f3m2", "編集(&E)",
        {disabled(ui::menuItem("f3m21", "移動(&M)              Ctrl+G", ctrlG)),
         disabled(ui::menuItem("f3m22", "コピー(&C)            Ctrl+C", ctrlC)),
         ui::menuItem("f3m23", "削除(&D)              Del", del), ui::menuSeparator(),
         ui::menuItem("f3m24", "全て選択(&S)          Ctrl+A", ctrlA),
         ui::menuItem("f3m25", "選択解除(&R)          Ctrl+Z", ctrlZ), ui::menuSeparator(),
         ui::menuItem("f3m26", "全画面クリップボードにコピー"), ui::menuSeparator(),
         ui::menuItem("f3m27", "背景色(&B)"), ui::menuSeparator(),
         ui::menuItem("f3m281", "右に回転(&T)          Ctrl+R", ctrlR),
         ui::menuItem("f3m282", "左に回転(&L)          Ctrl+L", ctrlL),
         ui::menuItem("f3m283", "左右反転(&H)          Ctrl+H", ctrlH)});
}

ui::MenuItem viewMenu() {
    // After the key come the flags for Ctrl and then Shift: {Tab, false, true} is Shift+Tab,
    // {Back, true, true} is Ctrl+Shift+Back.
    const ui::Accelerator ctrlBack{ui::vk::Back, true}, shiftTab{ui::vk::Tab, false, true};
    const ui::Accelerator ctrlShiftBack{ui::vk::Back, true, true};
    ui::MenuItem pages = ui::menuHeading(
        "f3m35", "ページ",
        {ui::menuItem("f3m351", "最 初 の 頁"), ui::menuItem("f3m352", "前 の 頁"),
         ui::menuItem("f3m353", "次 の 頁"), ui::menuItem("f3m354", "最 後 の 頁")});
    // Two choices share this submenu, the direction above the separator and the sort key below it,
    // and each starts with one tick: ascending, by file name.
    ui::MenuItem sort = ui::menuHeading(
        "f3m36", "ＳＯＲＴ(&S)",
        {checked(ui::menuItem("f3m361", "昇順(&A)")), ui::menuItem("f3m362", "降順(&D)"),
         ui::menuSeparator(), checked(ui::menuItem("f3m363", "ファイル名でＳＯＲＴ(&F)")),
         ui::menuItem("f3m364", "日付けでＳＯＲＴ(&H)"),
         ui::menuItem("f3m365", "ファイルサイズでＳＯＲＴ(&Z)", ctrlShiftBack)});
    // With "f3m33" ticked, as it is at the start, a left click that marks an information row also
    // opens its picture.
    return ui::menuHeading("f3m3", "表示(&V)",
                           {disabled(ui::menuItem("f3m31", "サムネイル画像一覧(&G)")),
                            ui::menuItem("f3m32", "画像詳細情報一覧(&I)"), ui::menuSeparator(),
                            checked(ui::menuItem("f3m33", "クリック後原画像表示", ctrlBack)),
                            ui::menuItem("f3m38", "縦横比を保って表示"), ui::menuSeparator(),
                            disabled(ui::menuItem("f3m34", "フォルダ内の全画像を１頁で表示")),
                            ui::menuItem("f3m37", "描画領域の大きさ指定", shiftTab),
                            ui::menuSeparator(), pages, sort});
}

ui::ControlTemplate digitsBox(const char* name, ui::Rect rect) {
    ui::ControlTemplate c = ui::controlTemplate(ui::ControlKind::Edit, name, rect);
    c.style.digitsOnly = true;
    c.style.border = true;
    return c;
}

ui::ControlTemplate hidden(ui::ControlTemplate c) {
    c.style.hidden = true;
    return c;
}

ui::FormTemplate thumbForm() {
    using K = ui::ControlKind;
    // Rectangles are left, top, width and height: EDIT1 at 152 is 32 wide and ends at 184.
    // PICTURE10 ends at 180 while PICTURE11 starts at 176, so the earlier PICTURE10 covers the
    // four units they share.
    ui::FormTemplate f;
    f.name = "FORM3";
    f.caption = "全体画像ウィンドウ";
    f.outer = {7, 66, 792, 540};
    f.font = {"MS UI Gothic", 15, false};
    f.acceptsFiles = true;
    f.raisesKeys = true;  // paging and the keyboard cursor
    f.raisesWheel = true; // paging
    // Read-only because the program fills it: the key cursor, for one, writes the info line of its
    // thumbnail into edit box 4.
    ui::ControlTemplate status = ui::controlTemplate(K::Edit, "EDIT4", {424, 0, 800, 24});
    status.style.readOnly = true;
    status.textColour = 0xFFFFFF;
    status.backColour = 0x000000;
    ui::ControlTemplate rename = hidden(ui::controlTemplate(K::Edit, "EDIT7", {296, 232, 64, 24}));
    rename.style.textKeys = true; // Del and Ctrl+C edit the new name, never the files
    // Earlier controls lie above later ones: the boxes and the tip above the tool bars.
    f.controls = {digitsBox("EDIT1", {152, 0, 32, 24}),
                  digitsBox("EDIT2", {280, 0, 48, 24}),
                  digitsBox("EDIT3", {360, 0, 48, 24}),
                  status,
                  rename,
                  hidden(ui::controlTemplate(K::Picture, "PICTURE8", {448, 320, 96, 88})),
                  hidden(ui::controlTemplate(K::OleClient, "OLECLIENT3", {520, 216, 96, 88})),
                  ui::controlTemplate(K::Picture, "PICTURE1", {0, 0, 2000, 30}),
                  ui::controlTemplate(K::Picture, "PICTURE10", {0, 0, 96, 180}),
                  ui::controlTemplate(K::Picture, "PICTURE11", {0, 176, 96, 1200})};
    return f;
}

} // namespace

void registerThumbForms(ui::Toolkit& tk) {
    // The headings stand in the menu in the order of this list.
    tk.registerMenu({"MENU1", {fileMenu(), editMenu(), viewMenu()}});
    tk.registerForm(thumbForm());
}
