// Controls' contents and looks: texts, fonts, colours, focus, selections, combo items, checks.
#include "ui/qt/ToolkitImpl.h"
#include "ui/qt/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace ui {

// qobject_cast gives null for a widget of another class, so callers find a control's type by
// trying these helpers in turn.
QLineEdit* lineEdit(const Object& o) {
    return qobject_cast<QLineEdit*>(o.widget.data());
}
QPlainTextEdit* textEdit(const Object& o) {
    return qobject_cast<QPlainTextEdit*>(o.widget.data());
}
QComboBox* combo(const Object& o) {
    return qobject_cast<QComboBox*>(o.widget.data());
}

// What the user types or picks (edit boxes, combos) is shown as it is; titles, captions and the
// read-only boxes that tell something are shown in the windows' language.
void Toolkit::setText(Handle h, std::string_view text) {
    Object& o = impl_->get(h);
    const ShownTexts& texts = impl_->texts;
    if (o.kind == Object::Kind::Window) {
        o.widget->setWindowTitle(shownOn(o, texts, text));
        return;
    }
    if (auto* e = lineEdit(o)) {
        // The typing filter does not bind the program.
        e->setText(e->isReadOnly() ? shownOn(o, texts, text) : qs(text));
    } else if (auto* e = textEdit(o)) {
        e->setPlainText(e->isReadOnly() ? shownOn(o, texts, text) : qs(text));
    } else if (auto* c = combo(o)) {
        // A combo can only move to an item it already lists, matched whole and with case; without
        // a match the selection stays as it was.
        int i = c->findText(qs(text));
        if (i >= 0)
            c->setCurrentIndex(i);
    } else if (auto* b = qobject_cast<QAbstractButton*>(o.widget.data())) {
        b->setText(shownOn(o, texts, text));
    } else if (auto* g = qobject_cast<QGroupBox*>(o.widget.data())) {
        g->setTitle(shownOn(o, texts, text));
    } else if (auto* l = qobject_cast<QLabel*>(o.widget.data())) {
        l->setText(shownOn(o, texts, text));
    }
}

// Reads the live widget, so it includes what the user has typed. Combo texts skip programText
// because comboAdd puts them in without translation. An object with none of these widgets gives an
// empty string.
std::string Toolkit::text(Handle h) const {
    const Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Window)
        return programText(o, o.widget->windowTitle());
    if (auto* e = lineEdit(o))
        return programText(o, e->text());
    if (auto* e = textEdit(o))
        return programText(o, e->toPlainText());
    if (auto* c = combo(o))
        return str(c->currentText());
    if (auto* b = qobject_cast<QAbstractButton*>(o.widget.data()))
        return programText(o, b->text());
    if (auto* g = qobject_cast<QGroupBox*>(o.widget.data()))
        return programText(o, g->title());
    if (auto* l = qobject_cast<QLabel*>(o.widget.data()))
        return programText(o, l->text());
    return {};
}

// The font is stored for every kind of object, since measuring and drawTextInto read it from
// there; only a control's widget receives it as well. A size of 0 or less is stored as 12, so
// font() then reports 12 and not the value passed.
void Toolkit::setFont(Handle h, const FontSpec& font) {
    Object& o = impl_->get(h);
    o.font = font;
    if (o.font.size <= 0)
        o.font.size = 12;
    if (o.widget && o.kind == Object::Kind::Control) {
        o.widget->setFont(qfontFor(o.font));
        if (o.control == ControlKind::Combo)
            impl_->applyControlGeometry(o); // its height follows the font
    }
}

// This and the next two setters change one field of the stored font and go through setFont, so the
// default size and the combo's geometry are handled there alone.
void Toolkit::setFontName(Handle h, std::string_view name) {
    FontSpec f = font(h);
    f.name = std::string(name);
    setFont(h, f);
}

void Toolkit::setFontSize(Handle h, int size) {
    FontSpec f = font(h);
    f.size = size;
    setFont(h, f);
}

void Toolkit::setFontBold(Handle h, bool bold) {
    FontSpec f = font(h);
    f.bold = bold;
    setFont(h, f);
}

FontSpec Toolkit::font(Handle h) const {
    return impl_->get(h).font;
}

// Measures the text after translation, as drawTextInto draws it, and returns the widest of its
// lines.
int Toolkit::textWidth(Handle h, std::string_view text) const {
    QFontMetrics fm(qfontFor(impl_->get(h).font));
    int w = 0;
    for (const QString& line : impl_->texts(text).split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Two line breaks make three lines, so a line height of 12 gives 36. An empty text still has the
// height of one line.
int Toolkit::textHeight(Handle h, std::string_view text) const {
    const QString shown = impl_->texts(text);
    return lineHeight(qfontFor(impl_->get(h).font)) * int(shown.count(QLatin1Char('\n')) + 1);
}

// Windows, bitmaps and controls with a canvas only remember the colour; their pixels change when
// clear() is called.
void Toolkit::setBackColour(Handle h, ColorRef colour) {
    Object& o = impl_->get(h);
    o.back = colour;
    if (o.kind == Object::Kind::Control && !o.canvas) {
        QPalette pal = o.widget->palette();
        // Edit boxes and combos paint their inside with Base. Other widgets use Window, and leave
        // their background unpainted unless autoFillBackground is on.
        bool field = o.control == ControlKind::Edit || o.control == ControlKind::Combo;
        pal.setColor(field ? QPalette::Base : QPalette::Window, qcolour(colour));
        o.widget->setPalette(pal);
        o.widget->setAutoFillBackground(!field);
    }
}

ColorRef Toolkit::backColour(Handle h) const {
    return impl_->get(h).back;
}

void Toolkit::setTextColour(Handle h, ColorRef colour) {
    Object& o = impl_->get(h);
    o.fore = colour;
    if (o.kind == Object::Kind::Control && !o.canvas) {
        QPalette pal = o.widget->palette();
        // Widget classes read different roles: edit boxes Text, labels WindowText, buttons
        // ButtonText. Setting all three saves a case for each type.
        pal.setColor(QPalette::Text, qcolour(colour));
        pal.setColor(QPalette::WindowText, qcolour(colour));
        pal.setColor(QPalette::ButtonText, qcolour(colour));
        o.widget->setPalette(pal);
    }
}

// Paints over the whole surface with the stored back colour. An object without a surface makes
// surface() throw.
void Toolkit::clear(Handle h) {
    Object& o = impl_->get(h);
    surface(h).fill(platform::pixelFromColorRef(o.back));
    impl_->present(h);
}

void Toolkit::setFocus(Handle h) {
    Object& o = impl_->get(h);
    // The model is recorded first, and also when there is no widget that could take Qt's focus.
    impl_->focusModel = h;
    // A window's keyboard focus goes to its canvas, not to the top-level widget.
    QWidget* w = o.kind == Object::Kind::Window ? static_cast<QWidget*>(o.canvas) : o.widget.data();
    if (w) {
        // A widget without a focus policy becomes click-focusable and stays so; other policies are
        // kept.
        w->setFocusPolicy(w->focusPolicy() == Qt::NoFocus ? Qt::ClickFocus : w->focusPolicy());
        w->setFocus(Qt::OtherFocusReason);
    }
}

Handle Toolkit::focus() const {
    return impl_->modelFocus();
}

void Toolkit::enable(Handle h, bool on) {
    Object& o = impl_->get(h);
    o.enabled = on;
    if (o.widget)
        o.widget->setEnabled(on);
}

// Answers from the stored flag, not from the widget, so a control in a disabled window still
// counts as enabled. An unknown handle gives false.
bool Toolkit::isEnabled(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->enabled;
}

void Toolkit::setIcon(Handle window, std::string_view resourceName) {
    Object& o = impl_->window(window);
    // An unknown or empty resource leaves the window's present icon in place.
    const resources::ResourceBitmap* r = resources::findResource(resourceName);
    if (!r || r->surface.width <= 0)
        return;
    QImage img(r->surface.width, r->surface.height, QImage::Format_ARGB32);
    for (int y = 0; y < r->surface.height; ++y)
        for (int x = 0; x < r->surface.width; ++x) {
            // codes holds one entry per pixel, row by row: at width 16, the pixel x = 3, y = 2 is
            // entry 35. A negative transparentCode means that no pixel is transparent.
            bool clear = r->transparentCode >= 0 && !r->codes.empty() &&
                         r->codes[std::size_t(y) * r->surface.width + x] == r->transparentCode;
            img.setPixel(x, y, clear ? 0u : r->surface.at(x, y));
        }
    o.widget->setWindowIcon(QIcon(QPixmap::fromImage(img)));
}

// ---- edit boxes, combo boxes, check boxes ----

void Toolkit::selectText(Handle edit, int start, int length) {
    // Positions count UTF-16 units, not bytes. Start and length are cut to the text, and a
    // negative length reaches to its end: in 10 characters, (4, -1) selects 6 and (8, 5) selects
    // 2.
    Object& o = impl_->get(edit);
    if (auto* e = lineEdit(o)) {
        int n = int(e->text().size());
        start = std::clamp(start, 0, n);
        e->setSelection(start, length < 0 ? n - start : std::min(length, n - start));
    } else if (auto* e = textEdit(o)) {
        QTextCursor c = e->textCursor();
        int n = int(e->toPlainText().size());
        start = std::clamp(start, 0, n);
        // The first call sets the anchor and the second moves the caret away from it, so the caret
        // ends up behind the selection.
        c.setPosition(start);
        c.setPosition(length < 0 ? n : std::min(n, start + length), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }
}

void Toolkit::selectAll(Handle edit) {
    selectText(edit, 0, -1);
}

// Without a selection this is the caret's position. QLineEdit's own selectionStart() would give -1
// then, hence the test; a text cursor already reports its position.
int Toolkit::selectionStart(Handle edit) const {
    const Object& o = impl_->get(edit);
    if (auto* e = lineEdit(o))
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    if (auto* e = textEdit(o))
        return e->textCursor().selectionStart();
    return 0;
}

int Toolkit::selectionLength(Handle edit) const {
    const Object& o = impl_->get(edit);
    if (auto* e = lineEdit(o))
        return int(e->selectedText().size());
    if (auto* e = textEdit(o))
        return e->textCursor().selectionEnd() - e->textCursor().selectionStart();
    return 0;
}

void Toolkit::comboClear(Handle h) {
    if (auto* c = combo(impl_->get(h)))
        c->clear();
}

void Toolkit::comboAdd(Handle h, std::string_view item) {
    if (auto* c = combo(impl_->get(h)))
        c->addItem(qs(item));
}

// An index out of range clears the selection: with three items, both 3 and -1 select nothing.
void Toolkit::comboSelect(Handle h, int index) {
    if (auto* c = combo(impl_->get(h)))
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

// -1 stands both for no selection and for a control that is not a combo.
int Toolkit::comboSelected(Handle h) const {
    auto* c = combo(impl_->get(h));
    return c ? c->currentIndex() : -1;
}

int Toolkit::comboCount(Handle h) const {
    auto* c = combo(impl_->get(h));
    return c ? c->count() : 0;
}

// Gives an empty string for an index out of range or a control that is not a combo, so callers may
// probe without checking first.
std::string Toolkit::comboItem(Handle h, int index) const {
    auto* c = combo(impl_->get(h));
    return c && index >= 0 && index < c->count() ? str(c->itemText(index)) : std::string();
}

// Acts on check boxes only; other controls are left alone, and checked() reports false for them.
void Toolkit::setChecked(Handle h, bool on) {
    if (auto* b = qobject_cast<QCheckBox*>(impl_->get(h).widget.data()))
        b->setChecked(on);
}

bool Toolkit::checked(Handle h) const {
    auto* b = qobject_cast<QCheckBox*>(impl_->get(h).widget.data());
    return b && b->isChecked();
}

} // namespace ui
