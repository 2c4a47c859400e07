// Made-up but realistic monitor traffic: AX.25 frames as a node's monitor
// shows them, each wrapped as a monitor frame (0xFF, content, 0xFE).
#pragma once

#include "radio_ports.h"
#include "trace.h"

#include <cstdint>
#include <string>
#include <vector>

// A small, fast, seedable generator (splitmix64), so that a seed gives the same traffic.
struct traffic_rng {
    uint64_t state = 1;
    uint64_t next();
    uint32_t below(uint32_t n); // 0 to n-1; 0 when n is 0
};

enum class frame_kind {
    rx_ui,          // a beacon or APRS packet heard on the port
    rx_info,        // an I frame of a connection between two other stations
    rx_supervisory, // RR, RNR, REJ or a link set-up or clear-down frame
    rx_nodes,       // a neighbour's NODES broadcast
    tx_ui,          // the node's own beacon
    tx_info,        // an I frame the node sends
    tx_supervisory, // a supervisory frame the node sends
    tx_nodes,       // the node's own NODES broadcast
};
inline constexpr int frame_kind_count = 8;

struct traffic_gen {
    traffic_rng rng;
    bool simulated_clock = false; // time stamps from a made-up clock (deterministic)
    int clock_s = 10 * 3600;      // the made-up clock, seconds of the day
};

void traffic_init(traffic_gen& gen, uint64_t seed, bool simulated_clock);

// Whether the client's settings let a frame of this kind through.
bool frame_kind_allowed(frame_kind kind, const trace_settings& t);

// Appends one monitor frame of `kind` on radio port `port`, opened by a colour
// code when `colour` is set. The content is a header line and, for I and UI
// frames, the data, each ended by CR.
void append_frame(traffic_gen& gen, frame_kind kind, int port, bool colour, std::string& out);

// Appends a frame that the settings allow, on a configured port that the mask
// selects. Returns false (and appends nothing) when they allow none.
bool append_allowed_frame(traffic_gen& gen, const trace_settings& t,
                          const std::vector<radio_port>& ports, std::string& out);

// The colour code index byte that opens frames of a kind.
unsigned char frame_colour(frame_kind kind);
