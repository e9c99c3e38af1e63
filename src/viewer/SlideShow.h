#pragma once
// The slide show: the folder's pictures one after the other in the full-screen view, at an
// interval the user sets in its dialog and that is kept in the data folder for the next start.
#include "viewer/ScreenState.h"

#include <string>

struct App;

inline constexpr int kMaxSlideSeconds = 3600;

// The menu entry: the interval's dialog, then the slide show in the full-screen view.
void SLIDESHOW(App& app);

// The full-screen view's own keys: Escape leaves it (CmdScreenEnd), Space pauses and goes on
// in a slide show and steps forward outside one (CmdScreenSpace), S starts or stops the slide
// show at the remembered interval (CmdScreenSlides).
void SCREENKEY(App& app, int code);

// Every pass of the main loop: the view follows the image window (and goes when it or its own
// window went), and a running slide show steps once its interval has passed since the picture
// came up.
void SCREENWATCH(App& app, ScreenState::Clock::time_point now);

// The interval in seconds that a text gives: its leading whole number within 1 .. 3600, else 0.
int slideSecondsOf(const std::string& text);

// The remembered interval, read once (3 seconds when none was kept or it is unreadable).
int slideInterval(App& app);
