// Fuzz target: the PORTS-listing watcher, fed the input as session text.
#include <cstdint>
#include <cstring>

#include "invariants.h"
#include "ports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ports_reset();
    for (size_t i = 0; i < size; i++) {
        feed_session_byte(data[i]);
        check_port_table();
    }
    // Names learnt from a listing are text of 0x20 to 0x7F, never empty and
    // never ending in a blank.
    for (int n = 1; n <= NUM_PORTS; n++) {
        if (!(port_seen & (1u << (n - 1)))) continue;
        size_t len = strlen(port_names[n - 1]);
        FUZZ_CHECK(len > 0);
        if (len < PORT_NAME_BYTES - 1) FUZZ_CHECK(port_names[n - 1][len - 1] != ' ');
        for (const char* c = port_names[n - 1]; *c; c++)
            FUZZ_CHECK(static_cast<unsigned char>(*c) >= 0x20 &&
                       static_cast<unsigned char>(*c) <= 0x7F);
    }
    return 0;
}
