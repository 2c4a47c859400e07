// The trace options command that a client sends to choose its monitor feed.
#include "trace.h"

#include <cstdio>

namespace {

// Each escaped pair is one backslash, so the prefix is four characters long.
constexpr std::string_view trace_prefix = "\\\\\\\\";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one field of 1 to 8 hex digits at `pos`; advances `pos` past it.
bool read_field(std::string_view s, size_t& pos, uint32_t& value) {
    size_t start = pos;
    uint32_t v = 0;
    while (pos < s.size() && hex_value(s[pos]) >= 0) {
        // A ninth digit is refused before the shift, because eight digits already fill the 32 bits
        // of v and one more would push the top digit out.
        if (pos - start == 8) return false;
        v = v << 4 | static_cast<uint32_t>(hex_value(s[pos]));
        pos++;
    }
    if (pos == start) return false;
    value = v;
    return true;
}

} // namespace

bool is_trace_command(std::string_view line) {
    return line.starts_with(trace_prefix);
}

bool parse_trace_command(std::string_view line, trace_settings& out) {
    if (!is_trace_command(line)) return false;
    uint32_t fields[8];
    int count = 0;
    size_t pos = trace_prefix.size();
    while (true) {
        // Testing the count first keeps a ninth field from being written past the array. A space
        // at the end of the line also fails here, since read_field then finds no digit.
        if (count == 8 || !read_field(line, pos, fields[count])) return false;
        count++;
        if (pos == line.size()) break;
        if (line[pos] != ' ') return false;
        pos++;
    }
    if (count != 6 && count != 8) return false;
    trace_settings t;
    t.port_mask = fields[0];
    t.mon_tx = fields[1];
    t.mon_com = fields[2];
    t.mon_nodes = fields[3];
    t.mon_colour = fields[4];
    t.mon_ui_only = fields[5];
    t.connect_form = count == 8;
    if (t.connect_form) {
        t.extra[0] = fields[6];
        t.extra[1] = fields[7];
    }
    out = t;
    return true;
}

std::string describe_trace(const trace_settings& t) {
    // The longest first text is 46 characters of labels and six fields of 8 digits, 94 in all, so
    // it fits with its terminator.
    char buf[160];
    snprintf(buf, sizeof buf, "mask=%x tx=%x supervisory=%x nodes=%x colour=%x ui-only=%x",
             t.port_mask, t.mon_tx, t.mon_com, t.mon_nodes, t.mon_colour, t.mon_ui_only);
    std::string s = buf;
    if (t.connect_form) {
        snprintf(buf, sizeof buf, " (connect-time form, %x %x)", t.extra[0], t.extra[1]);
        s += buf;
    }
    return s;
}
