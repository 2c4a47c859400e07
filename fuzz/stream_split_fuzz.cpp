// Fuzz target: the receive stream demultiplexer with its callees (port table,
// panes, session log). The first byte holds the switches; the rest is a
// sequence of blocks, each preceded by its length byte (0: up to 4095 bytes).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client.h"
#include "invariants.h"
#include "pane_rings.h"
#include "panes.h"
#include "ports.h"
#include "session_log.h"
#include "stream_split.h"

namespace {

struct block {
    const char* data;
    int len;
};

void fresh_state(uint8_t flags) {
    client_reset_state();
    panes_reset();
    ports_reset();
    stream_split_reset();
    mon_nodes = flags & 1;
    mon_visible = (flags >> 1) & 1;
}

// What a cut between blocks must not change: the monitor pane, the names
// learnt and the receiver's state.
struct snapshot {
    std::string mon, out;
    std::string names;
    int32_t loaded, mode, in_frame;
    std::string frame;
};

std::string ring_text(const sbuf_line* ring, int32_t head, int32_t count, const char* part,
                      int32_t part_len, attr_t base) {
    std::string s;
    for (int i = 0; i < count; i++) {
        const sbuf_line& l = ring_line(ring, head, count, i);
        s += std::to_string(l.attr) + ':' + std::string(l.text, static_cast<size_t>(l.len)) + '\n';
    }
    s += std::to_string(base) + ':' + std::string(part, static_cast<size_t>(part_len));
    return s;
}

snapshot take_snapshot() {
    snapshot s;
    s.mon =
        ring_text(mon_sbuf, mon_sbuf_head, mon_sbuf_count, mon_part, mon_part_len, mon_part_base);
    s.out =
        ring_text(out_sbuf, out_sbuf_head, out_sbuf_count, out_part, out_part_len, out_part_base);
    for (const char* name : port_names) s.names += std::string(name) + '|';
    s.loaded = ports_loaded;
    s.mode = ports_parse_mode;
    s.in_frame = in_mon_frame;
    s.frame.assign(reinterpret_cast<const char*>(mon_fbuf), static_cast<size_t>(mon_flen));
    return s;
}

bool has_pair(const std::string& s, char a, char b) {
    for (size_t i = 0; i + 1 < s.size(); i++)
        if (s[i] == a && s[i + 1] == b) return true;
    return false;
}

FILE* null_log;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (!null_log) null_log = fopen("/dev/null", "w");
    const uint8_t flags = data[0];
    std::vector<block> blocks;
    std::string stream;
    for (size_t p = 1; p < size;) {
        size_t want = data[p] ? data[p] : 4095;
        p++;
        size_t n = size - p < want ? size - p : want;
        if (n == 0) break;
        blocks.push_back({reinterpret_cast<const char*>(data + p), static_cast<int>(n)});
        stream.append(reinterpret_cast<const char*>(data + p), n);
        p += n;
    }

    fresh_state(flags);
    if (flags & 4) {
        log_file = null_log;
        logging = 1;
    }
    for (const block& b : blocks) {
        zav_process(b.data, b.len);
        check_receiver();
        check_port_table();
    }
    check_panes();
    logging = 0;
    log_file = nullptr;

    // Without a port-list frame, the same stream in one block gives the same
    // monitor pane and port names; without colour codes also the same output pane.
    if (blocks.size() > 1 && !has_pair(stream, '\xff', '\xff')) {
        snapshot cut = take_snapshot();
        fresh_state(flags);
        zav_process(stream.data(), static_cast<int>(stream.size()));
        snapshot whole = take_snapshot();
        FUZZ_CHECK(cut.mon == whole.mon);
        FUZZ_CHECK(cut.names == whole.names);
        FUZZ_CHECK(cut.loaded == whole.loaded);
        FUZZ_CHECK(cut.mode == whole.mode);
        FUZZ_CHECK(cut.in_frame == whole.in_frame);
        FUZZ_CHECK(cut.frame == whole.frame);
        if (stream.find('\x1b') == std::string::npos) FUZZ_CHECK(cut.out == whole.out);
    }
    return 0;
}
