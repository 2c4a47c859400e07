// Fuzz target: the port-list payload parser, given the input as one payload.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "invariants.h"
#include "ports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ports_reset();
    // A copy of exactly size bytes, so that any read past the payload is caught.
    unsigned char* payload = new unsigned char[size ? size : 1];
    memcpy(payload, data, size);
    parse_port_list(payload, static_cast<int>(size));
    delete[] payload;
    check_port_table();
    // Without a '|' after the leading digits nothing is learnt.
    size_t digits = 0;
    while (digits < size && data[digits] >= '0' && data[digits] <= '9') digits++;
    if (digits == size || data[digits] != '|') {
        FUZZ_CHECK(ports_loaded == 0);
        FUZZ_CHECK(port_seen == 0);
    } else {
        FUZZ_CHECK(ports_loaded == 1);
    }
    // A name changes only together with its port's seen bit.
    for (int n = 1; n <= NUM_PORTS; n++) {
        if (port_seen & (1u << (n - 1))) continue;
        char default_name[PORT_NAME_BYTES];
        snprintf(default_name, sizeof default_name, "Port %d", n);
        FUZZ_CHECK(strcmp(port_names[n - 1], default_name) == 0);
    }
    return 0;
}
