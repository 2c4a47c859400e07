// The node's radio ports and the two forms in which it lists them.
#include "radio_ports.h"

#include "identity.h"

namespace {

// Longer than a client keeps (31 bytes), so that a test can see the cut.
constexpr size_t max_name = 60;

} // namespace

std::vector<radio_port> default_radio_ports() {
    return {{1, "VHF 1200"}, {2, "UHF 9600"}, {3, "HF 300"}};
}

// Entries are collected aside and moved into `ports` at the end, so a failure leaves the earlier
// ports as they were. Empty entries are skipped: "1 A||2 B|" gives two ports.
bool parse_radio_ports(std::string_view list, std::vector<radio_port>& ports, std::string& error) {
    std::vector<radio_port> parsed;
    while (!list.empty()) {
        size_t bar = list.find('|');
        std::string_view entry = list.substr(0, bar);
        list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
        if (entry.empty()) continue;
        size_t i = 0;
        int number = 0;
        // Reading stops once the number passes 32, which keeps a long run of digits from
        // overflowing: "99999" stops at 99 and is refused below.
        while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9' && number <= 32)
            number = number * 10 + (entry[i++] - '0');
        // The length test comes before entry[i] and keeps that index inside the entry; it also
        // refuses "5 ", which has no name.
        if (i == 0 || number < 1 || number > 32 || i + 1 >= entry.size() || entry[i] != ' ') {
            error = "a radio port is a number from 1 to 32, a space and a name: \"" +
                    std::string(entry) + "\"";
            return false;
        }
        std::string_view name = entry.substr(i + 1);
        // The name is copied as it is into the port-list frame and the PORTS listing, where a 0xFE
        // or a CR would look like an end.
        for (unsigned char c : name) {
            if (c < 0x20 || c >= 0x7F) {
                error = "a radio port name holds printable characters only";
                return false;
            }
        }
        if (name.size() > max_name) {
            error = "a radio port name has at most 60 characters";
            return false;
        }
        // Two ports with one number would share a bit in radio_port_bits.
        for (const radio_port& p : parsed) {
            if (p.number == number) {
                error = "radio port " + std::to_string(number) + " is given twice";
                return false;
            }
        }
        parsed.push_back({number, std::string(name)});
    }
    if (parsed.empty()) {
        error = "no radio ports given";
        return false;
    }
    ports = std::move(parsed);
    return true;
}

uint32_t radio_port_bits(const std::vector<radio_port>& ports) {
    uint32_t bits = 0;
    // Numbers of 1 to 32 keep the shift within 0 to 31; ports 1, 2 and 3 give 1 + 2 + 4 = 7.
    for (const radio_port& p : ports) bits |= 1u << (p.number - 1);
    return bits;
}

// The default ports give, after the two 0xFF bytes, 3|1 VHF 1200|2 UHF 9600|3 HF 300.
void append_portlist_frame(const std::vector<radio_port>& ports, bool closed, std::string& out) {
    out += "\xFF\xFF";
    out += std::to_string(ports.size());
    out += '|';
    for (size_t i = 0; i < ports.size(); i++) {
        if (i > 0) out += '|';
        out += std::to_string(ports[i].number);
        out += ' ';
        out += ports[i].name;
    }
    if (closed) out += "|\xFE";
}

void append_ports_listing(const std::vector<radio_port>& ports, std::string& out) {
    out += node_prompt;
    out += " Ports\r";
    for (const radio_port& p : ports) {
        out += "  ";
        out += std::to_string(p.number);
        out += ' ';
        out += p.name;
        out += '\r';
    }
    // The header begins with the same text, but this line holds nothing else.
    out += node_prompt;
    out += '\r';
}
