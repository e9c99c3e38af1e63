#pragma once
// The system's 16 colour codes and their colour values (0x00BBGGRR). Drawing primitives that take
// a colour code resolve it here.
#include "ui/Types.h"

#include <array>
#include <cstdint>

namespace ui {

struct ColourEntry {
    ColorRef value;
    std::uint8_t code;
};

// Rows in their documented order.
constexpr std::array<ColourEntry, 16> ColourTable{{
    {0x000000, 0},
    {0x000080, 4},
    {0x008000, 8},
    {0x008080, 12},
    {0x800000, 2},
    {0x800080, 6},
    {0x808000, 10},
    {0x808080, 1},
    {0xC0C0C0, 14},
    {0x0000FF, 5},
    {0x00FF00, 9},
    {0x00FFFF, 13},
    {0xFF0000, 3},
    {0xFF00FF, 7},
    {0xFFFF00, 11},
    {0xFFFFFF, 15},
}};

// The colour value of a code; codes outside 0..15 give black.
constexpr ColorRef colourOfCode(int code) {
    for (const ColourEntry& e : ColourTable)
        if (e.code == code)
            return e.value;
    return 0x000000;
}

// The code of a colour value, or -1 when the value is not in the table.
constexpr int codeOfColour(ColorRef value) {
    for (const ColourEntry& e : ColourTable)
        if (e.value == value)
            return e.code;
    return -1;
}

} // namespace ui
