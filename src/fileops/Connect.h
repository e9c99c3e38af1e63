#pragma once
// What the other windows reach of the file operations through their hooks.
struct App;

// The thumbnail window's rename commit and context menu, the image window's copy and delete
// toolbar buttons.
void CONNECTFILEOPS(App& app);
