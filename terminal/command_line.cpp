// The command line of dorlink.
#include "command_line.h"

#include "shown_name.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool is(const char* a, const char* short_form, const char* long_form) {
    return strcmp(a, short_form) == 0 || strcmp(a, long_form) == 0;
}

command_line fail(command_line c, const char* fmt, const char* option, const char* value = "") {
    c.action = command_line_action::error;
    char raw[CMDLINE_PROBLEM_BYTES];
    snprintf(raw, sizeof raw, fmt, option, value);
    // The problem is one line that cannot act on the terminal, whatever
    // bytes the argument (a file name, say) held.
    shown_name(raw, c.problem, sizeof c.problem);
    return c;
}

} // namespace

bool read_host_number(const char* text, int& n) {
    const bool negative = text[0] == '-';
    const char* d = negative ? text + 1 : text;
    if (*d == '\0') return false;
    int64_t value = 0;
    for (; *d; d++) {
        if (*d < '0' || *d > '9') return false;
        // Past the largest index a negative number still means no host.
        if (value <= INT32_MAX) value = value * 10 + (*d - '0');
    }
    if (negative) {
        n = value == 0 ? 0 : -1;
        return true;
    }
    if (value > INT32_MAX) return false;
    n = static_cast<int>(value);
    return true;
}

command_line parse_command_line(int argc, const char* const* argv) {
    command_line c{command_line_action::run, -1, {}, nullptr};
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (is(a, "-h", "--help")) {
            c.action = command_line_action::help;
            return c;
        }
        if (is(a, "-V", "--version")) {
            c.action = command_line_action::version;
            return c;
        }
        if (strcmp(a, "--view") == 0) {
            // The last --view counts.
            if (i + 1 >= argc) return fail(c, "option %s needs a file name%s", a);
            c.view_file = argv[++i];
            continue;
        }
        if (is(a, "-c", "--connect")) {
            // The last -c counts.
            if (i + 1 >= argc) return fail(c, "option %s needs a host number%s", a);
            const char* v = argv[++i];
            if (!read_host_number(v, c.connect_index))
                return fail(c, "option %s: not a host number: \"%s\"", a, v);
            continue;
        }
        return fail(c, "unknown option: \"%s\"%s", a);
    }
    // A log is viewed without any connection.
    if (c.view_file && c.connect_index >= 0)
        return fail(c, "options %s and --view exclude each other%s", "-c");
    return c;
}
