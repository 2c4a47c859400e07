// Lines sent as if typed, for the macros and the files sent at the node's
// pace: each goes through the send queue with a CR, is echoed in the output
// pane as "> line" and logged, and is not added to the history.
#pragma once

#include <string_view>

// Sends `line` (no line end in it). False, with nothing sent, when there is
// no connection or the line and its CR do not fit the send queue.
[[nodiscard]] bool send_typed_line(std::string_view line);
