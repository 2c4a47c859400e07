// The port table (placeholder until port discovery lands).
#include "ports.h"

#include <cstdio>

char port_names[NUM_PORTS][PORT_NAME_BYTES];
uint32_t port_seen;
int32_t ports_loaded;
int32_t ports_parse_mode;
char ports_line_buf[256];
int32_t ports_line_len;

void ports_set_default_names() {
    for (int n = 1; n <= NUM_PORTS; n++)
        snprintf(port_names[n - 1], PORT_NAME_BYTES, "Port %d", n);
}
void port_mark_seen(int n) {
    if (n >= 1 && n <= NUM_PORTS) port_seen |= 1u << (n - 1);
}
void feed_session_byte(unsigned char) {}
void parse_port_list(const unsigned char*, int) {}
void ports_reset() { ports_set_default_names(); }
