// A flood of generated traffic: mixed session text and monitor frames.
#include "feed.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

using sv = std::string_view;

constexpr std::array<sv, 6> text_lines = {
    "Msg# TSLD Size To     @BBS   From   Date/Time Title",
    "4123 PN    612 Q8SIM  QB7SIM Q0TST  0312/1405 Re: rally on Sunday",
    "4124 B$   1840 ALL    GBR    QE0DEM 0312/1611 Kit for sale: 2m linear",
    "4125 BF    977 SALES  EU     QA3SIM 0313/0902 Wanted: 9600 baud TNC",
    "The quick brown fox jumps over the lazy dog 0123456789",
    "Connected to BBS: type H for help, L to list messages",
};

// The settings a flood's frames are made for: every kind, in colour.
trace_settings everything(const std::vector<radio_port>& ports) {
    trace_settings t;
    t.port_mask = radio_port_bits(ports);
    t.mon_tx = t.mon_com = t.mon_nodes = t.mon_colour = 1;
    t.mon_ui_only = 0;
    return t;
}

// The next piece of the flood: a few lines of session text or one monitor frame.
void make_element(flood_gen& f) {
    f.element.clear();
    f.element_pos = 0;
    traffic_rng& r = f.traffic.rng;
    if (r.below(2) == 0) {
        int lines = 1 + static_cast<int>(r.below(4));
        for (int i = 0; i < lines; i++) {
            // Some lines open with a colour code, as a node's own text may.
            if (r.below(4) == 0) {
                f.element += '\x1B';
                f.element += static_cast<char>(70 + r.below(20));
            }
            f.element += text_lines[r.below(text_lines.size())];
            f.element += '\r';
        }
    } else {
        append_allowed_frame(f.traffic, everything(*f.ports), *f.ports, f.element);
    }
    // Nothing is cut: what no longer fits becomes a line of padding text.
    uint64_t left = f.total - f.produced;
    if (f.element.size() > left) {
        f.element.assign(static_cast<size_t>(left), 'x');
        if (left > 0) f.element.back() = '\r';
    }
}

} // namespace

void flood_init(flood_gen& f, uint64_t seed, uint64_t total, const std::vector<radio_port>& ports) {
    traffic_init(f.traffic, seed, true);
    f.ports = &ports;
    f.total = total;
    f.produced = 0;
    f.element.clear();
    f.element_pos = 0;
}

size_t flood_fill(flood_gen& f, char* out, size_t room) {
    size_t done = 0;
    while (done < room && f.produced < f.total) {
        if (f.element_pos == f.element.size()) make_element(f);
        size_t n = std::min(room - done, f.element.size() - f.element_pos);
        memcpy(out + done, f.element.data() + f.element_pos, n);
        f.element_pos += n;
        f.produced += n;
        done += n;
    }
    return done;
}
