// The trace options command that a client sends to choose its monitor feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct trace_settings {
    uint32_t port_mask = 0; // bit n-1 selects radio port n
    uint32_t mon_tx = 0;    // transmitted frames
    uint32_t mon_com = 0;   // supervisory frames
    uint32_t mon_nodes = 0; // NODES broadcasts
    uint32_t mon_colour = 0;
    uint32_t mon_ui_only = 0;
    bool connect_form = false; // the two further fields were present
    uint32_t extra[2] = {0, 0};
};

// Whether a line is meant as a trace options command: it starts with four backslashes.
bool is_trace_command(std::string_view line);

// Parses a line without its CR: four backslashes, then six (or, in the
// connect-time form, eight) hexadecimal fields of up to 8 digits separated
// by single spaces. Returns false and leaves `out` alone if it is malformed.
bool parse_trace_command(std::string_view line, trace_settings& out);

// A short description for the node's diagnostics ("mask=ffff tx=1 ...").
std::string describe_trace(const trace_settings& t);
