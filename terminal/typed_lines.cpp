// Sending a line as a typed one, with its echo.
#include "typed_lines.h"

#include "colours.h"
#include "connection.h"
#include "panes.h"

#include <cstring>

bool send_typed_line(std::string_view line) {
    const int len = static_cast<int>(line.size());
    if (!connected || !send_queue_fits(len + 1)) return false;
    if (len > 0 && tcp_send(line.data(), len) != len) return false;
    if (tcp_send("\r", 1) != 1) return false;
    // The echo is cut where a pane line is, and ends with its line feed.
    char echo[LINE_BYTES + 4] = "> ";
    const size_t shown = line.size() < LINE_BYTES - 1 ? line.size() : LINE_BYTES - 1;
    memcpy(echo + 2, line.data(), shown);
    echo[2 + shown] = '\n';
    out_own_text({echo, shown + 3}, pair_attr(PAIR_CYAN, true));
    return true;
}
