// A deterministic byte stream like the one a busy node sends: session text
// with colour codes and CR or CR LF line ends, interleaved with monitor frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the stream holds, so that a benchmark can say what it measured.
struct mixed_stream_stats {
    size_t session_lines = 0;
    size_t session_bytes = 0;
    size_t frames = 0;
    size_t frame_bytes = 0; // framing bytes included
    size_t nodes_frames = 0;
};

// Exactly `bytes` bytes of session lines (10 to 79 characters, a quarter of
// them opening with a colour code, some with one inside, 70% ended by CR and
// the rest by CR LF) and monitor frames (0xFF, a colour code, a header naming
// "Port=n", payload lines ended by CR, 0xFE; 40 to 300 bytes in all; one in 50
// a NODES broadcast), about half of the items of each kind. The same seed
// gives the same bytes. Session text never holds 0xFF or 0xFE and frames never
// hold 0xFE; no byte is NUL, so a scan for NUL runs through the whole buffer.
std::vector<unsigned char> mixed_stream(size_t bytes, uint64_t seed = 1,
                                        mixed_stream_stats* stats = nullptr);
