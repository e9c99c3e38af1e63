/*
 * Translates key codes between Qt and the program, in both directions, from one table. Letters and
 * digits bypass the table because their codes agree, and 0 stands for a key without a counterpart.
 * The Ctrl bit is added on the way in and stripped on the way back, so a caller going to Qt must
 * pass Ctrl on as a modifier.
 */
#include "ui/qt/Keys.h"

#include "ui/Types.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <array>
#include <utility>

namespace ui {

namespace {

// Searched from the top both ways, so vk::Return maps back to Qt::Key_Return, which must stay
// above Qt::Key_Enter.
constexpr std::array<std::pair<int, int>, 19> kKeys{{
    {Qt::Key_Left, vk::Left},
    {Qt::Key_Right, vk::Right},
    {Qt::Key_Up, vk::Up},
    {Qt::Key_Down, vk::Down},
    {Qt::Key_Space, vk::Space},
    {Qt::Key_Backspace, vk::Back},
    {Qt::Key_PageUp, vk::Prior},
    {Qt::Key_PageDown, vk::Next},
    {Qt::Key_Home, vk::Home},
    {Qt::Key_End, vk::End},
    {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Plus, vk::Add},
    {Qt::Key_Minus, vk::Subtract},
    {Qt::Key_Delete, vk::Delete},
    {Qt::Key_Equal, vk::OemPlus},
    {Qt::Key_F1, vk::F1},
    {Qt::Key_F11, vk::F11},
    {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return}, // of the keypad
}};

bool letterOrDigit(int key) {
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

} // namespace

namespace {

int plainKeyOf(int key) {
    if (letterOrDigit(key))
        return key; // Qt's codes of letters and digits are their ASCII codes, as ours
    for (const auto& [qt, ours] : kKeys)
        if (qt == key)
            return ours;
    return 0;
}

} // namespace

// Shift and the keypad flag are ignored; Ctrl with Q gives 'Q' | vk::WithCtrl.
int windowKeyOf(const QKeyEvent& e) {
    const int code = plainKeyOf(e.key());
    if (code == 0 || (e.modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return 0;
    return e.modifiers() & Qt::ControlModifier ? code | vk::WithCtrl : code;
}

int qtKeyOfWindowKey(int vkCode) {
    vkCode &= ~vk::WithCtrl;
    if (letterOrDigit(vkCode))
        return vkCode;
    for (const auto& [qt, ours] : kKeys)
        if (ours == vkCode)
            return qt;
    return 0;
}

bool typingFocus(const QWidget* focus) {
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus) ||
           qobject_cast<const QComboBox*>(focus);
}

} // namespace ui
