// The two streams the node can pour into a client instead of a session: a
// recorded session log replayed as it is, and a flood of generated traffic.
#pragma once

#include "radio_ports.h"
#include "traffic.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Mixed session text and monitor frames, exactly `total` bytes, the same for
// the same seed and ports. Frames are never cut: the end is padded with text.
struct flood_gen {
    traffic_gen traffic;
    const std::vector<radio_port>* ports = nullptr;
    uint64_t total = 0;
    uint64_t produced = 0;
    std::string element; // the piece being handed out
    size_t element_pos = 0;
};

void flood_init(flood_gen& f, uint64_t seed, uint64_t total, const std::vector<radio_port>& ports);

// Copies up to `room` bytes of the flood to `out`; returns the count, 0 at the end.
size_t flood_fill(flood_gen& f, char* out, size_t room);
