#pragma once
// The keys a window raises as <FORM>_KEYDOWN, between Qt's key codes and ours (ui::vk).
class QKeyEvent;
class QWidget;

namespace ui {

// Our code of a pressed key (with vk::WithCtrl added under Ctrl), or 0 for keys that windows do
// not raise, Alt and Meta combinations among them.
int windowKeyOf(const QKeyEvent& e);
// Qt's key for one of our codes, Ctrl left out (the inverse of windowKeyOf), or 0.
int qtKeyOfWindowKey(int vkCode);
// Whether keys typed with that focus go into a box or a list, never to the window.
bool typingFocus(const QWidget* focus);

} // namespace ui
