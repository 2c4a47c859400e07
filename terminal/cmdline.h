// The command line of dorlink.
#pragma once

inline constexpr char USAGE_TEXT[] = "Usage: dorlink [-c N]\n  -c N  auto-connect to host N";

struct cmdline {
    bool help;         // -h or --help was given
    int connect_index; // host to connect to at start, -1 = none (also for a negative N)
    const char* view_file; // --view FILE: the session log to show (no connection), or nullptr
};

[[nodiscard]] cmdline parse_cmdline(int argc, const char* const* argv);
