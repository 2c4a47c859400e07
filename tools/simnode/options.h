// The simulated node's command line.
#pragma once

#include "radio_ports.h"

#include <cstdint>
#include <string>
#include <vector>

enum class node_mode { session, replay, flood };

struct node_options {
    int port = 0;                    // 0: a free one, printed on stdout
    std::vector<std::string> listen; // literal loopback addresses; none: 127.0.0.1 and ::1
    std::vector<radio_port> radio_ports = default_radio_ports();
    std::string record_path; // a file, or a directory for one file per client

    node_mode mode = node_mode::session;
    std::string replay_path;
    int block = 1024; // replay block size in bytes
    int pace_ms = 20; // pause between replay blocks
    uint64_t flood_bytes = 0;
    bool close_at_end = false; // close after a replay or flood

    bool seeded = false; // a seed was given: deterministic traffic and clock
    uint64_t seed = 1;
    int interval_ms = 1000;     // mean time between monitor frames
    int prompt_delay_ms = 1000; // how long a login line may take before the prompts
    int portlist_gap_ms = 200;  // quiet time after a port-list frame

    bool close_after_accept = false;
    int close_after_ms = 0; // close each connection this long after accepting it; 0: never
    int refuse_count = 0;   // close the first this many connections at once
    bool close_mid_frame = false;
    bool silent = false;
    bool no_portlist = false;
    bool portlist_closed = false;
    bool portlist_first = false; // a replay or flood begins with the port list and its gap
    bool verbose = false;
    int read_rate = 0; // bytes a second read from each client; 0: as fast as they come
};

enum class parse_result { ok, help, error };

// Parses the command line into `opts` (and loads the accounts it names).
// On error, `error` says what was wrong.
parse_result parse_options(int argc, char** argv, node_options& opts, std::string& error);

extern const char usage_text[];
