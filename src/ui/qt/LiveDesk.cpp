/*
 * Answers the program's questions about pointer, buttons, keys, screen and focus from the live Qt
 * application, and runs its dialogs and popup menus. Call attach first: it stores the toolkit
 * state that the other methods read and starts the event filter. The filter records key and button
 * events, and keyDown and buttonDown combine those records with Qt's current state. Input spent on
 * a dialog is wiped by inputTaken, so that the program does not read it a second time. The dialog
 * methods build a Qt dialog from a DialogRecord, block until it closes and convert the outcome to
 * the program's own value.
 */
#include "ui/qt/LiveDesk.h"

#include "ui/qt/FileDialog.h"
#include "ui/qt/ToolkitImpl.h"

#include <QColorDialog>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <functional>

namespace ui {

namespace {

// Qt's values for letters and digits are their ASCII codes, so Key_A passes through as 65. A
// result of 0 means the tracker ignores the key; Shift, Ctrl and Alt end there because keyDown
// asks Qt for them directly.
int vkOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
    // Qt reports Tab pressed with Shift as Backtab, so both must land on one code.
    case Qt::Key_Backtab:
        return vk::Tab;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_Delete:
        return vk::Delete;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    default:
        return 0;
    }
}

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// The filter sits on the application object, so it sees the events of every widget before the
// widget does. The pointer is kept, not owned: impl must stay alive while events still arrive.
void LiveDesk::attach(Toolkit::Impl& impl) {
    impl_ = &impl;
    qApp->installEventFilter(this);
}

// Only watches: the base class returns false, so each event goes on to its receiver.
bool LiveDesk::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        int code = vkOf(k->key());
        // Auto-repeat can deliver release and press pairs while a key stays down, which would make
        // a held key look up for a moment. An event may pass here again as it climbs to parent
        // widgets; writing the same state twice does no harm.
        if (code != 0 && watched->isWidgetType() && !k->isAutoRepeat())
            impl_->keysDown[code] = event->type() == QEvent::KeyPress;
    } else if (event->type() == QEvent::MouseButtonPress ||
               event->type() == QEvent::MouseButtonDblClick) {
        // A press on a menu or a drop-down list belongs to it, never to the window beneath.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window()->windowType() != Qt::Popup) {
            // One timer serves all the buttons, so a press of any of them restarts it.
            pressedSinceRead_ |= static_cast<QMouseEvent*>(event)->button();
            pressedAt_.start();
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The release ends a hold left over from a dialog, and the button's next press counts
        // again.
        heldSinceTaken_ &= ~static_cast<QMouseEvent*>(event)->button();
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        impl_->keysDown.clear(); // releases outside our windows never reach us
    }
    return QObject::eventFilter(watched, event);
}

// A key that closed a dialog is released inside the dialog, where our tracker never sees it; a
// press that ended it is its own, and a button still held belongs to it until released.
void LiveDesk::inputTaken() {
    impl_->keysDown.clear();
    pressedSinceRead_ = {};
    // A snapshot of what is down right now. If the left button is still held as a menu closes,
    // buttonDown reports it up until it is released.
    heldSinceTaken_ = QGuiApplication::mouseButtons();
}

// Goes up to the top-level window, so a dialog owned by a control is still centred on and modal to
// the whole window. An unknown handle gives a dialog without a parent.
QWidget* LiveDesk::ownerWidget(Handle owner) {
    Object* o = impl_->find(owner);
    return o && o->widget ? o->widget->window() : nullptr;
}

Point LiveDesk::pointer() {
    QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

// A press is seen down at least once, even when its release came within the same pump; a press
// nobody asked about soon after is forgotten, so it never turns into a later click elsewhere.
bool LiveDesk::buttonDown(MouseButton button) {
    constexpr qint64 kLatchMs = 250;
    const Qt::MouseButton qb = button == MouseButton::Left    ? Qt::LeftButton
                               : button == MouseButton::Right ? Qt::RightButton
                                                              : Qt::MiddleButton;
    if (heldSinceTaken_ & qb) {
        if (QGuiApplication::mouseButtons() & qb)
            return false;
        heldSinceTaken_ &= ~Qt::MouseButtons(qb); // released where no event told us
    }
    const bool latched = (pressedSinceRead_ & qb) && pressedAt_.elapsed() < kLatchMs;
    // Cleared even when the latch has expired; otherwise a press of another button, restarting the
    // shared timer, would bring the old one back. A click shorter than one poll thus reads true
    // once, then false.
    pressedSinceRead_ &= ~Qt::MouseButtons(qb);
    return latched || (QGuiApplication::mouseButtons() & qb);
}

// Mouse codes go through buttonDown, so asking uses up a latched press. Modifiers are queried from
// the window system and need no earlier event; the remaining keys come from the filter's records,
// and one never recorded is up.
bool LiveDesk::keyDown(int vkCode) {
    switch (vkCode) {
    case vk::LButton:
        return buttonDown(MouseButton::Left);
    case vk::RButton:
        return buttonDown(MouseButton::Right);
    case vk::MButton:
        return buttonDown(MouseButton::Middle);
    case vk::Shift:
        return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    case vk::Control:
        return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    case vk::Menu:
        return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    default: {
        auto it = impl_->keysDown.find(vkCode);
        return it != impl_->keysDown.end() && it->second;
    }
    }
}

Size LiveDesk::screenSize() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {1024, 768};
    QRect g = s->geometry();
    return {g.width(), g.height()};
}

// Leaves out what task bars and panels occupy, so the origin need not be 0, 0.
Rect LiveDesk::workArea() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {0, 0, 1024, 768};
    const QRect g = s->availableGeometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

Handle LiveDesk::windowAt(Point screen, Handle) {
    QWidget* under = QApplication::widgetAt(screen.x, screen.y);
    // An open menu or other pop-up lies over our windows but is none of them.
    if (under && under->window()->windowType() == Qt::Popup)
        return 0;
    Handle h = impl_->handleOf(under);
    const Object* o = impl_->find(h);
    if (o && o->kind == Object::Kind::Control && !o->enabled)
        return o->window; // disabled controls are not found, their window is
    return h;
}

// No Qt widget has the focus while another application is active; the toolkit's own idea of the
// focus then stands in.
Handle LiveDesk::focus(Handle model) {
    QWidget* w = QApplication::focusWidget();
    return w ? impl_->handleOf(w) : model;
}

Handle LiveDesk::foreground(Handle) {
    return impl_->handleOf(QApplication::activeWindow());
}

Answer LiveDesk::messageBox(const DialogRecord& shown) {
    const ShownTexts& texts = impl_->texts;
    QMessageBox box(qtIcon(shown.icon), texts(shown.title), texts(shown.text),
                    QMessageBox::NoButton, ownerWidget(shown.owner));
    struct Choice {
        QPushButton* button;
        Answer answer;
    };
    std::vector<Choice> choices;
    auto add = [&](const char* text, QMessageBox::ButtonRole role, Answer a) {
        choices.push_back({box.addButton(texts(text), role), a});
    };
    // Each case adds at least one button, because front() and back() are used below without a
    // test. The last one added also becomes the answer to Escape, so the refusing choice goes
    // last.
    switch (shown.buttons) {
    case Buttons::Ok:
        add("OK", QMessageBox::AcceptRole, Answer::Ok);
        break;
    case Buttons::YesNo:
        add("はい(&Y)", QMessageBox::YesRole, Answer::Yes);
        add("いいえ(&N)", QMessageBox::NoRole, Answer::No);
        break;
    case Buttons::YesNoCancel:
        add("はい(&Y)", QMessageBox::YesRole, Answer::Yes);
        add("いいえ(&N)", QMessageBox::NoRole, Answer::No);
        add("キャンセル", QMessageBox::RejectRole, Answer::Cancel);
        break;
    case Buttons::RetryCancel:
        add("再試行(&R)", QMessageBox::AcceptRole, Answer::Retry);
        add("キャンセル", QMessageBox::RejectRole, Answer::Cancel);
        break;
    }
    const auto preferred = std::find_if(choices.begin(), choices.end(), [&](const Choice& c) {
        return c.answer == shown.preferred;
    });
    // A preferred answer that is not among the buttons falls back to the first: RetryCancel with
    // Yes preferred makes Retry the default.
    box.setDefaultButton((preferred != choices.end() ? *preferred : choices.front()).button);
    box.setEscapeButton(choices.back().button);
    box.exec();
    for (const Choice& c : choices)
        if (box.clickedButton() == c.button)
            return c.answer;
    return choices.back().answer; // closed otherwise: as Escape
}

// An empty string means cancelled. The path is returned in the file system's encoding, which
// openDocument decodes again.
std::string LiveDesk::fileDialog(const DialogRecord& shown) {
    FileDialog dlg(ownerWidget(shown.owner), shown, &impl_->texts);
    const bool chosen = dlg.exec() == QDialog::Accepted;
    if (!chosen || dlg.selectedFiles().isEmpty())
        return {};
    return QFile::encodeName(dlg.selectedFiles().front()).toStdString();
}

std::string LiveDesk::folderDialog(const DialogRecord& shown) {
    FileDialog dlg(ownerWidget(shown.owner), shown, &impl_->texts);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return QFile::encodeName(dlg.selectedFiles().front()).toStdString();
}

std::optional<ColorRef> LiveDesk::colourDialog(const DialogRecord& shown) {
    QColor c = QColorDialog::getColor(qcolour(shown.startColour), ownerWidget(shown.owner),
                                      impl_->texts(shown.title));
    if (!c.isValid())
        return std::nullopt;
    // Red goes in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    return ColorRef(c.red()) | (ColorRef(c.green()) << 8) | (ColorRef(c.blue()) << 16);
}

std::string LiveDesk::popupMenu(const DialogRecord& shown) {
    QMenu menu(ownerWidget(shown.owner));
    menu.setFont(qfontFor({"ＭＳ Ｐゴシック", 12, false}));
    std::map<QAction*, std::string> names;
    // A std::function rather than a plain lambda, since it calls itself for each submenu.
    std::function<void(QMenu&, const std::vector<MenuItem>&)> fill =
        [&](QMenu& m, const std::vector<MenuItem>& items) {
            for (const MenuItem& it : items) {
                if (it.separator) {
                    m.addSeparator();
                } else if (!it.children.empty()) {
                    QMenu* sub = m.addMenu(impl_->texts(it.caption));
                    sub->setEnabled(it.enabled);
                    fill(*sub, it.children);
                } else {
                    QAction* a = m.addAction(impl_->texts(it.caption));
                    a->setEnabled(it.enabled);
                    // Checkable only while checked, so an unchecked item shows no empty box.
                    a->setCheckable(it.checked);
                    a->setChecked(it.checked);
                    names[a] = it.name;
                }
            }
        };
    fill(menu, shown.items);
    QAction* chosen = menu.exec(QPoint(shown.at.x, shown.at.y));
    // A dismissed menu yields a null action, which is never a key in the map.
    auto it = names.find(chosen);
    return it == names.end() ? std::string(kMenuDismissed) : it->second;
}

void LiveDesk::modalShown(Toolkit&, const DialogRecord&) {}

// fromLocalFile escapes characters such as # that would otherwise cut the path short as a URL.
bool LiveDesk::openDocument(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

} // namespace ui
