#pragma once
// The keys a window raises as <FORM>_KEYDOWN, between Qt's key codes and ours (ui::vk).
class QKeyEvent;

namespace ui {

// Our code of a pressed key, or 0 for keys that windows do not raise.
int windowKeyOf(const QKeyEvent& e);
// Qt's key for one of our codes (the inverse of windowKeyOf), or 0.
int qtKeyOfWindowKey(int vkCode);

} // namespace ui
