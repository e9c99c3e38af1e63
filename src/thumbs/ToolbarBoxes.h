#pragma once
// The boxes of the thumbnail window's tool bar: the hints while the pointer is over the page box
// EDIT1 or the size boxes EDIT2 and EDIT3, and what Enter in them does.
#include <string_view>

struct App;

// The number a box's text starts with, as the user typed it ("12", " -5", "7.5px" give 12, -5,
// 7.5); 0 when the text does not start with a number. Magnitudes are capped far above any size
// on a screen, so later conversions cannot overflow.
double leadingNumber(std::string_view text);

// The pointer is over EDIT1, EDIT2 or EDIT3: the hint of that box in the status line (in the
// information view the page box's hint shows in the tip box). Over EDIT1 it keeps control while
// the pointer stays, running the page box command on Enter.
void BOXHINTS(App& app);

// Enter in EDIT1: the page typed there, or a beep when there is no such page.
void PAGEBOX(App& app);

// Enter in EDIT2 or EDIT3: the thumbnail size typed there (the drawing area grows with it), or a
// beep when a side is below 1 or beyond the screen's client area.
void SIZEBOX(App& app);
