#pragma once
// Connects the hooks through which one window's Part reaches another's.

struct App;

void CONNECTPARTS(App& app);
