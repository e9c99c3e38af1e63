#pragma once
// The keys a window raises as <FORM>_KEYDOWN, between Qt's key codes and ours (ui::vk).
class QKeyEvent;

namespace ui {

// Our code of a pressed key (with vk::WithCtrl added under Ctrl), or 0 for keys that windows do
// not raise, Alt and Meta combinations among them.
int windowKeyOf(const QKeyEvent& e);
// Qt's key for one of our codes, Ctrl left out (the inverse of windowKeyOf), or 0.
int qtKeyOfWindowKey(int vkCode);

} // namespace ui
