// Reading dorlink's pane rings in tests and fuzz targets: a ring holds `count`
// lines that end just before `head`. Free of GoogleTest.
#pragma once

#include <cstdint>
#include <string>

#include "panes.h"

// Stored line i of a ring, 0 = the oldest, count - 1 = the newest.
inline const sbuf_line& ring_line(const sbuf_line* ring, int32_t head, int32_t count, int32_t i) {
    return ring[(head - count + pane_lines + i) % pane_lines];
}

// Stored line i of the output pane's ring, 0 = the oldest.
inline const sbuf_line& out_ring_line(int32_t i) {
    return ring_line(out_sbuf, out_sbuf_head, out_sbuf_count, i);
}

inline std::string line_text(const sbuf_line& l) {
    return std::string(l.text, static_cast<size_t>(l.len));
}
