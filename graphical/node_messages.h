// The bytes the client sends to the node besides the user's lines.
#pragma once

#include <cstdint>

// The login line: user name, CR, password, CR, the program tag, CR (at most
// 171 bytes with the field widths, plus the terminator).
inline constexpr int LoginLineSize = 192;
int format_login_line(char (&buf)[LoginLineSize], const char* username, const char* password);

// The running form of the trace options command: four backslashes, the six
// values in lowercase hexadecimal as unsigned 32-bit numbers, one space apart,
// then CR. Returns its length.
inline constexpr int TraceOptionsSize = 80;
int format_trace_options(char (&buf)[TraceOptionsSize], std::int32_t port_mask, std::int32_t mon_tx,
                         std::int32_t mon_com, std::int32_t mon_nodes, std::int32_t mon_colour,
                         std::int32_t mon_ui_only);
