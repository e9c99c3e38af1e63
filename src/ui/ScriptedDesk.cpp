// The scripted desk of the tests.
#include "ui/ScriptedDesk.h"

#include <sstream>

namespace ui {

namespace {

const char* kindName(DialogKind k) {
    switch (k) {
    case DialogKind::MessageBox:
        return "message box";
    case DialogKind::OpenFile:
        return "open-file dialog";
    case DialogKind::SaveFile:
        return "save-file dialog";
    case DialogKind::Folder:
        return "folder dialog";
    case DialogKind::Colour:
        return "colour dialog";
    case DialogKind::PopupMenu:
        return "popup menu";
    case DialogKind::Modal:
        return "modal dialog";
    case DialogKind::Print:
        return "print dialog";
    }
    return "dialog";
}

template <class T> T take(std::deque<T>& queue) {
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

} // namespace

template <class T> T ScriptedDesk::next(std::vector<T>& seq, std::size_t& pos, T fallback) {
    if (seq.empty())
        return fallback;
    T value = seq[pos];
    if (pos + 1 < seq.size())
        ++pos;
    return value;
}

void ScriptedDesk::setPointerPath(std::vector<Point> path) {
    pointerPath_ = path.empty() ? std::vector<Point>{Point{}} : std::move(path);
    pointerPos_ = 0;
}

void ScriptedDesk::setButtonSequence(std::vector<ButtonState> states) {
    buttons_ = states.empty() ? std::vector<ButtonState>{ButtonState{}} : std::move(states);
    buttonPos_ = 0;
    held_ = {}; // the hands' new state: new presses
}

void ScriptedDesk::setKeySequence(int vkCode, std::vector<bool> states) {
    keys_[vkCode] = std::move(states);
    keyPos_[vkCode] = 0;
}

void ScriptedDesk::setScreen(Size size, int depth) {
    screen_ = size;
    depth_ = depth;
}

bool ScriptedDesk::answersLeft() const {
    return !answers_.empty() || !files_.empty() || !folders_.empty() || !colours_.empty() ||
           !popups_.empty() || !modals_.empty() || !prints_.empty();
}

Point ScriptedDesk::pointer() {
    ++pointerQueries_;
    return next(pointerPath_, pointerPos_, Point{});
}

bool ScriptedDesk::buttonDown(MouseButton button) {
    const ButtonState s = next(buttons_, buttonPos_, ButtonState{});
    auto state = [&](bool down, bool& held) {
        if (!down)
            held = false;
        return down && !held;
    };
    switch (button) {
    case MouseButton::Left:
        return state(s.left, held_.left);
    case MouseButton::Right:
        return state(s.right, held_.right);
    case MouseButton::Middle:
        return state(s.middle, held_.middle);
    }
    return false;
}

bool ScriptedDesk::keyDown(int vkCode) {
    if (vkCode == vk::LButton)
        return buttonDown(MouseButton::Left);
    if (vkCode == vk::RButton)
        return buttonDown(MouseButton::Right);
    if (vkCode == vk::MButton)
        return buttonDown(MouseButton::Middle);
    auto it = keys_.find(vkCode);
    if (it == keys_.end())
        return false;
    std::vector<bool>& seq = it->second;
    std::size_t& pos = keyPos_[vkCode];
    if (seq.empty())
        return false;
    bool value = seq[pos];
    if (pos + 1 < seq.size())
        ++pos;
    return value;
}

Handle ScriptedDesk::windowAt(Point, Handle model) {
    return windowAt_.value_or(model);
}

const DialogRecord& ScriptedDesk::record(const DialogRecord& shown) {
    shown_.push_back(shown);
    return shown_.back();
}

void ScriptedDesk::unexpected(const DialogRecord& shown) {
    std::ostringstream msg;
    msg << "unexpected " << kindName(shown.kind) << " with no answer queued: title \""
        << shown.title << "\" text \"" << shown.text << "\"";
    if (!shown.menu.empty())
        msg << " menu \"" << shown.menu << "\"";
    throw UnexpectedDialog(msg.str());
}

Answer ScriptedDesk::messageBox(const DialogRecord& shown) {
    record(shown);
    if (onMessageBox)
        onMessageBox(shown);
    if (answers_.empty())
        unexpected(shown);
    return take(answers_);
}

std::string ScriptedDesk::fileDialog(const DialogRecord& shown) {
    record(shown);
    if (files_.empty())
        unexpected(shown);
    return take(files_);
}

std::string ScriptedDesk::folderDialog(const DialogRecord& shown) {
    record(shown);
    if (folders_.empty())
        unexpected(shown);
    return take(folders_);
}

std::optional<ColorRef> ScriptedDesk::colourDialog(const DialogRecord& shown) {
    record(shown);
    if (colours_.empty())
        unexpected(shown);
    return take(colours_);
}

std::string ScriptedDesk::popupMenu(const DialogRecord& shown) {
    record(shown);
    if (popups_.empty())
        unexpected(shown);
    return take(popups_);
}

std::optional<std::string> ScriptedDesk::printDialog(const DialogRecord& shown) {
    record(shown);
    if (prints_.empty())
        unexpected(shown);
    return take(prints_);
}

void ScriptedDesk::modalShown(Toolkit& tk, const DialogRecord& shown) {
    record(shown);
    if (modals_.empty())
        unexpected(shown);
    take(modals_)(tk, shown.dialog);
}

} // namespace ui
