#include "info/Forms.h"

#include "ui/Toolkit.h"

namespace {

const ui::FontSpec kFont{"ＭＳ Ｐゴシック", 13, false};

ui::ControlTemplate control(ui::ControlKind kind, const char* name, ui::Rect rect,
                            const char* caption = "") {
    ui::ControlTemplate c;
    c.kind = kind;
    c.name = name;
    c.rect = rect;
    c.caption = caption;
    return c;
}

ui::FormTemplate infoForm() {
    using K = ui::ControlKind;
    ui::FormTemplate f;
    f.name = "FORM7";
    f.caption = "画像情報ー";
    f.outer = {122, 76, 346, 450};
    f.style.sizingFrame = false;
    f.style.maxBox = false;
    f.font = kFont;

    ui::ControlTemplate name = control(K::Edit, "Edit8", {112, 16, 202, 18});
    name.style.readOnly = true;
    name.style.border = true;
    name.font = kFont;
    ui::ControlTemplate comment = control(K::Edit, "Edit9", {112, 296, 202, 40});
    comment.style.multiLine = true;
    comment.style.border = true;
    comment.maxLength = 32767;
    comment.font = kFont;
    f.controls = {name, comment, control(K::Button, "Button6", {128, 376, 80, 20}, "ＯＫ"),
                  control(K::Button, "Button7", {232, 376, 80, 20}, "キャンセル")};
    return f;
}

} // namespace

void registerInfoForms(ui::Toolkit& tk) {
    tk.registerForm(infoForm());
}
