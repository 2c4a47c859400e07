// The bytes a client sends to the node besides the user's lines: the login
// line and the trace options command, byte for byte as the node expects them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Room for the login line: 171 bytes with user name and password of 79
// characters each, and the terminator.
inline constexpr int LOGIN_LINE_BYTES = 192;
// Room for either form of the trace options command, and the terminator.
inline constexpr int TRACE_OPTIONS_BYTES = 80;

// The login line "user CR password CR ZAVDorlink CR" (an empty user name
// gives a line that begins with CR). Returns its length, or -1 when it does
// not fit in size bytes with its terminator: a line is never cut.
int login_line(char* buf, size_t size, std::string_view user, std::string_view password);

// The six values of the trace options command, in the order it sends them.
struct trace_values {
    int32_t port_mask;
    int32_t mon_tx;
    int32_t mon_com;
    int32_t mon_nodes;
    int32_t mon_colour;
    int32_t mon_ui_only;
};

// The trace options command: four backslashes, the six values as unsigned
// 32-bit numbers in lowercase hexadecimal one space apart (so -1 is
// ffffffff), in the connect-time form followed by " 0 1", then CR. Returns
// its length, or -1 when it does not fit in size bytes with its terminator.
int trace_options_command(char* buf, size_t size, const trace_values& v, bool connect_form);
