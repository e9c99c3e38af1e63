#pragma once
// The polling main loop: one event delivered per pass, then the watches that raise no events.

struct App;

// Runs passes until the program ends; returns the exit status. Never lets an exception out:
// anything unexpected takes the fatal path.
int MAINLOOP(App& app);

// One pass of the loop (steps 1 to 9).
void MAINPASS(App& app);

// Delivers one pending event and runs the handler of the command code it stored.
void DISPATCH(App& app);
