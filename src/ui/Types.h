#pragma once
// Plain value types shared by the toolkit, its templates and its desk. No Qt here.
#include "platform/Surface.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// Windows, controls and bitmap objects share one handle space; 0 = none.
using Handle = std::int32_t;
// A handle of platform::Gdi (a DC from Toolkit::getDC, a bitmap from Toolkit::gdiBitmap).
using DcHandle = std::uint32_t;
using ColorRef = platform::ColorRef; // 0x00BBGGRR

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int w = 0;
    int h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Left, top, width, height (not right and bottom).
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int right() const { return x + w; }  // one past the last column
    int bottom() const { return y + h; } // one past the last row
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A font as the system names it ("ＭＳ Ｐゴシック", "MS UI Gothic", "ＭＳ ゴシック", "System", or a
// real family name). Size N is N pixels; 0 in a control template means "the form's font".
struct FontSpec {
    std::string name{};
    int size = 0;
    bool bold = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class MouseButton { Left, Right, Middle };

// Virtual-key codes for the asynchronous key state and accelerators; letters and digits are their
// upper-case ASCII codes ('A', '0').
namespace vk {
constexpr int LButton = 0x01;
constexpr int RButton = 0x02;
constexpr int MButton = 0x04;
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Menu = 0x12; // Alt
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21; // Page Up
constexpr int Next = 0x22;  // Page Down
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Delete = 0x2E;
constexpr int Add = 0x6B;      // "+", of the keypad or the main keyboard
constexpr int Subtract = 0x6D; // "-", of the keypad or the main keyboard
constexpr int F1 = 0x70;
constexpr int F11 = 0x7A;
constexpr int OemPlus = 0xBB;   // the "=" key, "+" with Shift
constexpr int WithCtrl = 0x100; // added to a key's code when Ctrl is held
} // namespace vk

// What a popup menu returns when it is dismissed without a choice: one character, code 27.
constexpr std::string_view kMenuDismissed = "\x1b";

// Case-insensitive (A-Z only) name comparison: template, control and item names are matched so.
bool sameName(std::string_view a, std::string_view b);
// Upper-cases A-Z only ("f3m21" -> "F3M21"), as procedure names are built.
std::string upperName(std::string_view name);

} // namespace ui
