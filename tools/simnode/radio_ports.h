// The node's radio ports: the list it is configured with, and the two forms in
// which it tells a client about them (the port-list frame and the PORTS listing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct radio_port {
    int number; // 1 to 32
    std::string name;
};

// The ports a node has unless told otherwise.
std::vector<radio_port> default_radio_ports();

// Parses "1 VHF 1200|2 UHF 9600": entries separated by '|', each a number from
// 1 to 32, one space and a name. On failure says why in `error`.
bool parse_radio_ports(std::string_view list, std::vector<radio_port>& ports, std::string& error);

// The bits of the port mask that name configured ports (bit n-1 for port n).
uint32_t radio_port_bits(const std::vector<radio_port>& ports);

// 0xFF 0xFF, the count, '|', then the entries "N NAME" joined by '|'. With
// `closed`, a '|' and 0xFE follow the last entry, so that a client that knows
// only monitor frames sees the frame end there.
void append_portlist_frame(const std::vector<radio_port>& ports, bool closed, std::string& out);

// The PORTS command's reply: a header line holding "} Ports", one line
// "  N NAME" per port, and the prompt line, which ends the listing.
void append_ports_listing(const std::vector<radio_port>& ports, std::string& out);
