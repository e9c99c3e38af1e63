#pragma once
// State of the full-screen view of the image window's picture and of the slide show in it.
#include "ui/Types.h"

#include <chrono>
#include <cstdint>
#include <string>

struct ScreenState {
    using Clock = std::chrono::steady_clock;

    ui::Handle Window = 0; // the full-screen window while it is up
    bool SlideShow = false;
    bool Paused = false;
    int IntervalSeconds = 3;   // between two pictures of the slide show
    bool IntervalRead = false; // the remembered interval was read from its file
    // When the slide show steps next; unset until a pass of the main loop sets it from its clock.
    Clock::time_point Due{};
    // The picture last drawn: the shown file and slot 0's bitmap with its size.
    std::string DrawnPath;
    std::uint32_t DrawnBitmap = 0;
    int DrawnWidth = 0, DrawnHeight = 0;
};
