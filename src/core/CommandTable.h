#pragma once
// The event procedures of the command table: each stores one command code for the main loop.
#include <cstdint>
#include <string_view>

struct App;
namespace ui {
struct Event;
}

// Code stored by the procedure of that name, or 0 for procedures without a code.
std::int16_t commandCodeOf(std::string_view procedure);

// Runs the event procedure that belongs to an event (the toolkit calls it on delivery): stores
// CommandCode, moves the sort check marks, keeps dropped paths and sets close flags.
void RUNPROCEDURE(App& app, ui::Event& event);
