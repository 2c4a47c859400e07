// The table of the node's 32 radio ports and its discovery from the received stream.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int NUM_PORTS = 32;
inline constexpr int PORT_NAME_BYTES = 32; // names of at most 31 bytes

extern char port_names[NUM_PORTS][PORT_NAME_BYTES];
extern uint32_t port_seen; // bit n-1 set: port n exists on this connection
extern int32_t ports_loaded;
extern int32_t ports_parse_mode; // 0 watching for a PORTS listing, 1 inside one
extern char ports_line_buf[256];
extern int32_t ports_line_len;

// The characters that show a port name (NUL-terminated bytes from the node
// or the settings file): valid UTF-8 as its characters, every other byte of
// 128 to 255 as the Latin-1 character of its value, and a control character
// (below 0x20, 0x7F, C1) or a bidirectional or format control as one '?'.
// Stores at most max characters in out; returns their count.
int port_name_chars(const char* name, char32_t* out, int max);

// Gives every port its default name "Port %d".
void ports_set_default_names();
// Marks port n (1 to 32) as seen; other numbers do nothing.
void port_mark_seen(int n);
// Watches the session text for a PORTS listing; one call per byte, in stream order.
void feed_session_byte(unsigned char byte);
// The same for a run of session text: as feed_session_byte on each byte in turn.
void feed_session_text(const unsigned char* text, int len);
// Parses the payload of a port-list frame (everything after 0xFF 0xFF).
void parse_port_list(const unsigned char* payload, int len);
// Forgets everything learnt on a connection: default names, nothing seen or loaded.
void ports_reset();
