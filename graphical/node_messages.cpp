// Formatting of the login line and the trace options command.
#include "node_messages.h"

#include <cstdio>

// Both functions write an outgoing message into the caller's fixed buffer with snprintf and return
// its length without the terminator, or 0 if formatting fails.
int format_login_line(char (&buf)[LoginLineSize], const char* username, const char* password) {
    int n = std::snprintf(buf, sizeof buf, "%.79s\r%.79s\rZAVDorlink\r", username, password);
    return n < 0 ? 0 : n;
}

int format_trace_options(char (&buf)[TraceOptionsSize], std::int32_t port_mask, std::int32_t mon_tx,
                         std::int32_t mon_com, std::int32_t mon_nodes, std::int32_t mon_colour,
                         std::int32_t mon_ui_only) {
    // A negative value goes out as its 32-bit two's complement, so -1 is sent as ffffffff.
    auto u = [](std::int32_t v) { return static_cast<unsigned>(static_cast<std::uint32_t>(v)); };
    int n = std::snprintf(buf, sizeof buf, "\\\\\\\\%x %x %x %x %x %x\r", u(port_mask), u(mon_tx),
                          u(mon_com), u(mon_nodes), u(mon_colour), u(mon_ui_only));
    return n < 0 ? 0 : n;
}
