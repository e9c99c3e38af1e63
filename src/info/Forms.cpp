/*
 * Describes the information window as a form template and registers it with the toolkit, so that
 * INFOWINDOW can later create the window by name.
 */
#include "info/Forms.h"

#include "ui/Toolkit.h"

namespace {

const ui::FontSpec kFont{"ＭＳ Ｐゴシック", 13, false};

ui::FormTemplate infoForm() {
    using K = ui::ControlKind;
    ui::FormTemplate f;
    f.name = "FORM7";
    f.caption = "画像情報ー";
    // The size given here is provisional, as INFOWINDOW sets the client size right after creating
    // the window.
    f.outer = {122, 76, 346, 450};
    f.style.sizingFrame = false;
    f.style.maxBox = false;
    f.font = kFont;

    ui::ControlTemplate name = ui::controlTemplate(K::Edit, "Edit8", {112, 16, 202, 18});
    name.style.readOnly = true;
    name.style.border = true;
    name.font = kFont;
    ui::ControlTemplate comment = ui::controlTemplate(K::Edit, "Edit9", {112, 296, 202, 40});
    comment.style.multiLine = true;
    comment.style.border = true;
    comment.maxLength = 32767;
    comment.font = kFont;
    // attachControls looks these controls up by name, so a renamed control has to be renamed there
    // too.
    f.controls = {name, comment,
                  ui::controlTemplate(K::Button, "Button6", {128, 376, 80, 20}, "ＯＫ"),
                  ui::controlTemplate(K::Button, "Button7", {232, 376, 80, 20}, "キャンセル")};
    return f;
}

} // namespace

void registerInfoForms(ui::Toolkit& tk) {
    tk.registerForm(infoForm());
}
