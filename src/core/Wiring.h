#pragma once
// Connects the hooks through which one window's Part reaches another's.

struct App;

void CONNECTPARTS(App& app);

// The hooks through which the subsystems below reach the core: the closing of the thumbnail
// window and the end on request (CONNECTPARTS runs it).
void connectCoreHooks(App& app);
