#pragma once
// The picture of a file as the image window would save it when shown at a given size, for the
// command-line tool: `lumicade-tool convert FILE OUT [W H]`.
#include <optional>
#include <string>
#include <utility>

struct App;

// Shows FILE in the image window (on whatever toolkit the App runs), at w x h when a size is
// given (1 .. 2500 each), and writes it to OUT through the save conversion; the format follows
// OUT's extension. 0 when written; otherwise 1 with the reason in `reason`.
int CONVERTIMAGE(App& app, const std::string& file, const std::string& out,
                 std::optional<std::pair<int, int>> size, std::string& reason);
