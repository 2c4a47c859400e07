// Checks that the fuzz targets make after every input: the receiver's,
// the port table's and the panes' state stay within their bounds.
#pragma once

#include <cstdlib>
#include <cstring>

#include "client.h"
#include "pane_rings.h"
#include "panes.h"
#include "ports.h"
#include "stream_split.h"

// Stops the fuzzer with a finding when cond is false.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            __builtin_printf("check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);             \
            abort();                                                                               \
        }                                                                                          \
    } while (0)

// Each name needs a NUL within its PORT_NAME_BYTES, which is what lets the fuzz targets run strlen
// and strcmp on it. The session target calls this after every byte, so the bounds must also hold
// halfway through a line.
inline void check_port_table() {
    for (const char* name : port_names) FUZZ_CHECK(memchr(name, '\0', PORT_NAME_BYTES));
    FUZZ_CHECK(ports_loaded == 0 || ports_loaded == 1);
    FUZZ_CHECK(ports_parse_mode == 0 || ports_parse_mode == 1);
    FUZZ_CHECK(ports_line_len >= 0 && ports_line_len <= 255);
}

inline void check_receiver() {
    FUZZ_CHECK(in_mon_frame == 0 || in_mon_frame == 1);
    FUZZ_CHECK(mon_flen >= 0 && mon_flen < MON_FRAME_BYTES);
    // Outside a frame no bytes may be held over: in_mon_frame 0 with mon_flen 3 fails, while a
    // frame just begun, 1 with 0, passes.
    FUZZ_CHECK(in_mon_frame || mon_flen == 0);
}

inline void check_pane(const sbuf_line* ring, int32_t head, int32_t count, int32_t part_len) {
    // The head is an index and stays below pane_lines, but the count may equal it when the ring is
    // full. Both are checked before ring_line uses them to find a line.
    FUZZ_CHECK(head >= 0 && head < pane_lines);
    FUZZ_CHECK(count >= 0 && count <= pane_lines);
    FUZZ_CHECK(part_len >= 0 && part_len < LINE_BYTES);
    for (int i = 0; i < count; i++) {
        const sbuf_line& line = ring_line(ring, head, count, i);
        FUZZ_CHECK(line.len >= 0 && line.len < LINE_BYTES);
    }
}

inline void check_panes() {
    check_pane(out_sbuf, out_sbuf_head, out_sbuf_count, out_part_len);
    check_pane(mon_sbuf, mon_sbuf_head, mon_sbuf_count, mon_part_len);
    // A hidden monitor pane may hold no finished lines; its partial line is not restricted here.
    FUZZ_CHECK(mon_visible || mon_sbuf_count == 0);
}

inline void check_hosts() {
    FUZZ_CHECK(num_hosts >= 0 && num_hosts <= MAX_HOSTS);
    // This walks the whole array, so slots beyond num_hosts must be terminated too.
    for (const host_entry& h : hosts) {
        FUZZ_CHECK(memchr(h.host, '\0', sizeof h.host));
        FUZZ_CHECK(memchr(h.port, '\0', sizeof h.port));
        FUZZ_CHECK(memchr(h.username, '\0', sizeof h.username));
        FUZZ_CHECK(memchr(h.password, '\0', sizeof h.password));
        FUZZ_CHECK(memchr(h.path, '\0', sizeof h.path));
    }
    // Only the last counted entry needs a host name: with num_hosts 3, hosts[2] must have one,
    // while hosts[0] may be empty.
    if (num_hosts > 0) FUZZ_CHECK(hosts[num_hosts - 1].host[0] != '\0');
}
