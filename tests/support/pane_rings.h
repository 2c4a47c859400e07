// Reading dorlink's pane rings in tests and fuzz targets. Free of GoogleTest.
#pragma once

#include <cstdint>
#include <string>

#include "panes.h"

// Stored line i of a raw ring that holds `count` lines ending just before
// `head`, 0 = the oldest, count - 1 = the newest: for checks on the ring's
// own slots; everything else reads a pane through pane_line_at().
inline const sbuf_line& ring_line(const sbuf_line* ring, int32_t head, int32_t count, int32_t i) {
    return ring[(head - count + pane_lines + i) % pane_lines];
}

// Stored line i of the output pane, 0 = the oldest.
inline pane_text out_ring_line(int32_t i) {
    return pane_line_at(pane_id::output, i);
}

// The newest complete line of a pane; no text (and attribute 0) when it holds none.
inline pane_text newest_line(pane_id id) {
    return pane_line_at(id, pane_line_count(id) - 1);
}
inline pane_text newest_out_line() {
    return newest_line(pane_id::output);
}

inline std::string line_text(const pane_text& l) {
    return std::string(l.text, static_cast<size_t>(l.len));
}
