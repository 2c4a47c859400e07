// The command line of dorlink.
#pragma once

#include <cstddef>

inline constexpr char USAGE_TEXT[] = "Usage: dorlink [-c N | --view FILE | -h | -V]\n"
                                     "  -c N, --connect N  auto-connect to host N\n"
                                     "  --view FILE        show a session log, with no connection\n"
                                     "  -h, --help         print this help and exit\n"
                                     "  -V, --version      print the version and exit";

// What the command line asks for.
enum class command_line_action {
    run,     // start the client
    help,    // print the usage text and exit with status 0
    version, // print the version line and exit with status 0
    error,   // print the problem and the usage text to standard error, exit with status 2
};

inline constexpr int CMDLINE_PROBLEM_BYTES = 160;

struct command_line {
    command_line_action action;
    int connect_index;                   // host to connect to at start, -1 = none
    char problem[CMDLINE_PROBLEM_BYTES]; // with action error: one line naming the problem
    const char* view_file; // --view FILE: the session log to show (no connection), or nullptr
};

// Reads the arguments left to right; help, version and the first problem end the reading.
[[nodiscard]] command_line parse_command_line(int argc, const char* const* argv);

// Reads a host number: an optional "-" and then one or more decimal digits,
// nothing else. Sets n (a negative number gives -1) and returns true, or
// returns false for any other text and for a number beyond 2147483647.
[[nodiscard]] bool read_host_number(const char* text, int& n);
