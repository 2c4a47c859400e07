// Made-up but realistic monitor traffic, as a node's monitor shows it.
#include "traffic.h"

#include "identity.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace {

using sv = std::string_view;

// Stations heard on the ports, and the nodes next door.
constexpr std::array<sv, 12> stations = {"Q8SIM",  "Q0TST-1", "QE0DEM",   "QA3SIM-9",
                                         "QL1TST", "Q4SIM-2", "QN4DEM-7", "Q7XYZ-5",
                                         "QI2SIM", "QM4TST",  "Q4NOD-4",  "QK2SIM-1"};
// Entry n here and entry n of neighbour_aliases are the same node: append_frame draws one index
// and uses it in both tables, so they must keep the same order.
constexpr std::array<sv, 3> neighbours = {"Q4NOD-7", "QA3NOD-1", "QL0SIM-3"};
constexpr std::array<sv, 3> neighbour_aliases = {"Q4NOD", "QA3NOD", "QL0SIM"};
constexpr std::array<sv, 4> digipeaters = {"WIDE1-1", "WIDE2-2", "RELAY", "Q4NOD-7"};

constexpr std::array<sv, 8> aprs_texts = {
    "!5130.00N/00010.00W-PHG2360 Simulated home station",
    "!5212.45N/00007.12E>Mobile on the A14, QRV 145.500",
    ">Net tonight at 20:00 on the club repeater",
    "=5123.10N/00205.40W_Weather: 14C, wind SW 12 kt, 1013 hPa",
    ":Q8SIM    :Are you at the rally on Sunday?{07",
    ":BLN1     :Club meeting moved to Thursday",
    "!4851.30N/00221.20E#Digipeater, 144.800 MHz",
    "T#042,130,045,087,000,000,00000000",
};
constexpr std::array<sv, 4> beacon_texts = {
    "Q4NOD BBS and node, 1200 baud, 144.950 MHz",
    "QA3SIM-9 mailbox: connect for messages",
    "Mail for: Q8SIM Q0TST QE0DEM",
    "QL1TST digipeater and weather station",
};
constexpr std::array<sv, 10> chat_texts = {
    "Hello Dave, good to see you on packet again.",
    "Are you going to the rally on Sunday?",
    "The new antenna is up, 9 elements at 12 metres.",
    "I will send the file to the BBS tonight.",
    "Signals here are S7 with some QSB.",
    "Msg# TSLD Size To     @BBS   From   Date/Time Title",
    "4123 PN    612 Q8SIM  QB7SIM Q0TST  0312/1405 Re: rally",
    "4124 B$   1840 ALL    GBR    QE0DEM 0312/1611 Kit for sale",
    "Thanks for the QSO, 73 and good DX.",
    "Type ? for the list of commands.",
};
constexpr std::array<sv, 7> supervisory_controls = {"RR", "RNR", "REJ", "SABM", "UA", "DISC", "DM"};

// Makes exactly one draw from the generator. The table must not be empty, because below(0) returns
// 0 and there would be no entry 0 to return.
template <size_t N>
sv pick(traffic_rng& r, const std::array<sv, N>& table) {
    return table[r.below(N)];
}

// "HH:MM:SSR " for a frame heard, "HH:MM:SST " for one sent.
void append_time(traffic_gen& gen, bool tx, std::string& out) {
    int s;
    if (gen.simulated_clock) {
        // The simulated clock moves on by 1 to 6 seconds for each frame and wraps at midnight:
        // 86399 with a draw of 5 gives 86405 % 86400 = 5, shown as 00:00:05. The step comes from
        // the same generator as the frame contents, so taking it out would change all that follows
        // for a given seed.
        gen.clock_s = (gen.clock_s + 1 + static_cast<int>(gen.rng.below(6))) % 86400;
        s = gen.clock_s;
    } else {
        time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        s = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    }
    char buf[32];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d%c ", s / 3600, s / 60 % 60, s % 60, tx ? 'T' : 'R');
    out += buf;
}

// Everything from the time stamp to the end of the header line.
void append_header(traffic_gen& gen, bool tx, sv from, sv to, sv via, int port, sv control,
                   bool has_data, std::string& out) {
    append_time(gen, tx, out);
    out += from;
    out += '>';
    out += to;
    if (!via.empty()) {
        out += ',';
        out += via;
    }
    out += " Port=";
    out += std::to_string(port);
    out += " <";
    out += control;
    // The colon tells the reader that data lines follow, so has_data must agree with whether
    // append_frame has a body to write after the header.
    out += has_data ? ">:\r" : ">\r";
}

// Builds the control text of a frame that carries data, for example "UI C pid=F0 Len=28" for a
// 28-byte text. The length counts the CRs inside a NODES body, but not the colour codes or the
// final CR that append_frame adds later.
std::string data_control(sv kind, sv extra, size_t len) {
    std::string c(kind);
    c += ' ';
    c += extra;
    c += " Len=";
    c += std::to_string(len);
    return c;
}

// Nodes that a NODES broadcast may list, as "ALIAS:CALL".
constexpr std::array<sv, 8> known_nodes = {"Q4NOD:Q4NOD-7",   "QA3NOD:QA3NOD-1", "QL0SIM:QL0SIM-3",
                                           "SIMNOD:Q0SIM-2",  "BBS:Q4NOD-4",     "CHAT:Q0TST-7",
                                           "QB7SIM:QB7SIM-1", "DXC:QI2SIM-5"};

// A NODES broadcast body: the sender's alias, then a few routes, one per
// line, each a different node other than the sender.
std::string nodes_body(traffic_rng& r, sv alias) {
    std::string b = "FF ";
    b += alias;
    // Bit n is set once known_nodes[n] has been listed. When the drawn entry is taken or is the
    // sender's own, the search steps to the next one and wraps from 7 to 0. It ends because at
    // most four routes are listed and the table has eight entries, so a free one remains even with
    // the sender left out.
    uint32_t used = 0;
    int routes = 2 + static_cast<int>(r.below(3));
    for (int i = 0; i < routes; i++) {
        size_t n = r.below(known_nodes.size());
        while (used >> n & 1 || known_nodes[n].starts_with(alias)) n = (n + 1) % known_nodes.size();
        used |= 1u << n;
        b += "\r  ";
        b += known_nodes[n];
        b += " qlty=";
        // The quality lies between 100 and 255.
        b += std::to_string(100 + r.below(156));
    }
    return b;
}

// The two ends of a connection between stations other than the node.
void pick_pair(traffic_rng& r, sv& a, sv& b) {
    a = pick(r, stations);
    // Draws again until the ends differ, which relies on the table holding at least two different
    // stations.
    do b = pick(r, stations);
    while (b == a);
}

} // namespace

// This is the SplitMix64 generator: the state only steps by a fixed odd constant, wrapping at 64
// bits, and the mixing works on a copy. Any seed will do, zero included, and equal seeds give
// equal sequences.
uint64_t traffic_rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Returns a value from 0 to n - 1. For n = 0 it returns 0 without a draw, which avoids a division
// by zero.
uint32_t traffic_rng::below(uint32_t n) {
    return n == 0 ? 0 : static_cast<uint32_t>(next() % n);
}

// The simulated clock starts at 10:00:00, but append_time advances it before printing, so the
// first stamp is between 10:00:01 and 10:00:06.
void traffic_init(traffic_gen& gen, uint64_t seed, bool simulated_clock) {
    gen.rng.state = seed;
    gen.simulated_clock = simulated_clock;
    gen.clock_s = 10 * 3600;
}

// A transmitted kind must pass two tests: mon_tx, and then the same condition as its received
// counterpart. NODES broadcasts ignore mon_ui_only because they are themselves sent as UI frames.
bool frame_kind_allowed(frame_kind kind, const trace_settings& t) {
    bool tx = kind == frame_kind::tx_ui || kind == frame_kind::tx_info ||
              kind == frame_kind::tx_supervisory || kind == frame_kind::tx_nodes;
    if (tx && t.mon_tx == 0) return false;
    switch (kind) {
    case frame_kind::rx_ui:
    case frame_kind::tx_ui: return true;
    case frame_kind::rx_info:
    case frame_kind::tx_info: return t.mon_ui_only == 0;
    case frame_kind::rx_supervisory:
    case frame_kind::tx_supervisory: return t.mon_com != 0 && t.mon_ui_only == 0;
    case frame_kind::rx_nodes:
    case frame_kind::tx_nodes: return t.mon_nodes != 0;
    }
    return false;
}

unsigned char frame_colour(frame_kind kind) {
    // Chosen to look alike in both clients: green, green, dark red, yellow, blue.
    switch (kind) {
    case frame_kind::rx_ui: return 27;
    case frame_kind::rx_info: return 23;
    case frame_kind::rx_supervisory: return 51;
    case frame_kind::rx_nodes: return 83;
    default: return 12; // never 10 or 13, which a client may take as a line end
    }
}

void append_frame(traffic_gen& gen, frame_kind kind, int port, bool colour, std::string& out) {
    traffic_rng& r = gen.rng;
    // The frame is one 0xFF, the content and one 0xFE. session_tick takes off exactly these two
    // bytes when it works out half of the content, so nothing else may be written outside them.
    out += '\xFF';
    if (colour) {
        out += '\x1B';
        out += static_cast<char>(frame_colour(kind));
    }
    // Each case fills this before it calls append_header, because the header comes first in the
    // output yet already states the length of the data. It stays empty for supervisory frames,
    // which end after their header.
    std::string data;
    switch (kind) {
    case frame_kind::rx_ui: {
        sv from = pick(r, stations);
        bool aprs = r.below(2) == 0;
        // Half of these frames go to APRS and a quarter each to BEACON and MAIL. The second draw
        // is made only when the first one rules out APRS.
        sv to = aprs ? sv("APRS") : (r.below(2) ? sv("BEACON") : sv("MAIL"));
        // One frame in three is heard direct; the empty string makes append_header leave out the
        // comma and the path.
        sv via = r.below(3) == 0 ? sv() : pick(r, digipeaters);
        data = aprs ? pick(r, aprs_texts) : pick(r, beacon_texts);
        append_header(gen, false, from, to, via, port, data_control("UI C", "pid=F0", data.size()),
                      true, out);
        break;
    }
    case frame_kind::rx_info: {
        sv a, b;
        pick_pair(r, a, b);
        data = pick(r, chat_texts);
        std::string seq = "S" + std::to_string(r.below(8)) + " R" + std::to_string(r.below(8));
        append_header(gen, false, a, b, sv(), port,
                      data_control("I C", seq + " pid=F0", data.size()), true, out);
        break;
    }
    case frame_kind::rx_supervisory: {
        sv a, b;
        pick_pair(r, a, b);
        sv c = pick(r, supervisory_controls);
        std::string control(c);
        // In AX.25, RR, RNR and REJ carry a receive number, which counts modulo 8, as in "RR R
        // R5". UA and DM are responses with the final bit, while SABM and DISC are commands with
        // the poll bit.
        if (c == "RR" || c == "RNR" || c == "REJ")
            control += " R R" + std::to_string(r.below(8));
        else
            control += (c == "UA" || c == "DM") ? " R F" : " C P";
        append_header(gen, false, a, b, sv(), port, control, false, out);
        break;
    }
    case frame_kind::rx_nodes: {
        size_t n = r.below(neighbours.size());
        data = nodes_body(r, neighbour_aliases[n]);
        append_header(gen, false, neighbours[n], "NODES", sv(), port,
                      data_control("UI C", "pid=CF", data.size()), true, out);
        break;
    }
    case frame_kind::tx_ui: {
        data = std::string(node_alias) + ":" + std::string(node_call) +
               " simulated node, connect for BBS and chat";
        append_header(gen, true, node_call, r.below(2) ? "ID" : "BEACON", sv(), port,
                      data_control("UI C", "pid=F0", data.size()), true, out);
        break;
    }
    case frame_kind::tx_info: {
        data = pick(r, chat_texts);
        std::string seq = "S" + std::to_string(r.below(8)) + " R" + std::to_string(r.below(8));
        append_header(gen, true, node_call, pick(r, stations), sv(), port,
                      data_control("I C", seq + " pid=F0", data.size()), true, out);
        break;
    }
    case frame_kind::tx_supervisory: {
        std::string control = "RR C R" + std::to_string(r.below(8));
        append_header(gen, true, node_call, pick(r, stations), sv(), port, control, false, out);
        break;
    }
    case frame_kind::tx_nodes: {
        data = nodes_body(r, node_alias);
        append_header(gen, true, node_call, "NODES", sv(), port,
                      data_control("UI C", "pid=CF", data.size()), true, out);
        break;
    }
    }
    if (!data.empty()) {
        // Every line opens with the frame's colour, for clients that colour
        // whole lines by the code at their start.
        size_t start = 0;
        // Splits the data at its CRs and ends every piece with one. For "AB\rCD" the pieces end at
        // 2 and 5, so start becomes 3 and then 6, which is past the size of 5 and stops the loop.
        while (start <= data.size()) {
            size_t end = data.find('\r', start);
            if (end == std::string::npos) end = data.size();
            if (colour) {
                out += '\x1B';
                out += static_cast<char>(frame_colour(kind));
            }
            out.append(data, start, end - start);
            out += '\r';
            start = end + 1;
        }
    }
    out += '\xFE';
}

bool append_allowed_frame(traffic_gen& gen, const trace_settings& t,
                          const std::vector<radio_port>& ports, std::string& out) {
    // Heard traffic is more common than the node's own.
    static constexpr int weights[frame_kind_count] = {5, 3, 3, 1, 1, 2, 1, 1};
    // The total covers just the kinds the client's options allow. The weights are indexed by the
    // numeric value of frame_kind, so reordering that enum would hand them to other kinds.
    int total = 0;
    for (int k = 0; k < frame_kind_count; k++)
        if (frame_kind_allowed(static_cast<frame_kind>(k), t)) total += weights[k];
    // Walks the node's own ports, so mask bits for ports it does not have are ignored. A mask of 5
    // selects ports 1 and 3 if both exist.
    int selected[32];
    int count = 0;
    for (const radio_port& p : ports)
        if (t.port_mask >> (p.number - 1) & 1) selected[count++] = p.number;
    // Leaves before any draw or output, so a client whose options match nothing gets no bytes and
    // its generator stays where it was.
    if (total == 0 || count == 0) return false;

    // Weighted choice: w is reduced by each allowed weight until it falls inside one. With allowed
    // weights 5, 3 and 1 the total is 9, and w = 6 passes the first, becomes 1 and selects the
    // second. The loop must skip the same kinds as the sum above; then w is below the total and
    // the loop breaks before kind runs off the end.
    int w = static_cast<int>(gen.rng.below(static_cast<uint32_t>(total)));
    int kind = 0;
    for (; kind < frame_kind_count; kind++) {
        if (!frame_kind_allowed(static_cast<frame_kind>(kind), t)) continue;
        if (w < weights[kind]) break;
        w -= weights[kind];
    }
    int port = selected[gen.rng.below(static_cast<uint32_t>(count))];
    append_frame(gen, static_cast<frame_kind>(kind), port, t.mon_colour != 0, out);
    return true;
}
