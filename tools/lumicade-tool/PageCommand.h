#pragma once
// lumicade-tool page FOLDER OUT.bmp [PAGE]: one page of a folder's thumbnails drawn as the
// thumbnail window draws it (default sizes, offscreen), written as slot 4 holds it.
#include <string>
#include <vector>

struct App;

// args: FOLDER OUT.bmp [PAGE]. Prints the milliseconds the page drawing took; 0 on success.
int pageCommand(App& app, const std::vector<std::string>& args);
