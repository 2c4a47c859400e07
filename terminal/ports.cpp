// The table of the node's radio ports and the two readers that fill it from
// the received stream: the port-list frame and a PORTS listing in the session.
#include "ports.h"

#include "byte_scan.h"
#include "text.h"
#include "unsafe_chars.h"

#include <cstdio>
#include <cstring>

char port_names[NUM_PORTS][PORT_NAME_BYTES];
uint32_t port_seen;
int32_t ports_loaded;
int32_t ports_parse_mode;
char ports_line_buf[256];
int32_t ports_line_len;

namespace {

constexpr int LINE_MAX_BYTES = static_cast<int>(sizeof ports_line_buf) - 1;

// Digit runs stop growing at this value, which is above every port number and
// above the number of entries any payload can hold, so a long run cannot
// overflow.
constexpr int64_t NUMBER_CAP = int64_t{1} << 40;

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Reads the decimal digits from *p up to end; leaves *p on the first non-digit.
int64_t read_digits(const unsigned char** p, const unsigned char* end) {
    int64_t n = 0;
    for (; *p < end && is_digit(**p); ++*p)
        if (n < NUMBER_CAP) n = n * 10 + (**p - '0');
    return n;
}

// Where a name of len bytes is cut to fit max bytes: never inside a UTF-8
// character, which would leave its first bytes to show as other characters.
size_t cut_name(const unsigned char* name, size_t len, size_t max) {
    if (len <= max) return len;
    const std::string_view text(reinterpret_cast<const char*>(name), len);
    size_t end = 0;
    while (end < max) {
        size_t next = end;
        (void)next_shown_char(text, &next);
        if (next > max) break;
        end = next;
    }
    return end;
}

// Names port n (1 to 32) and marks it seen; the name is cut to 31 bytes.
void name_port(int64_t n, const unsigned char* name, size_t len) {
    if (n < 1 || n > NUM_PORTS) return;
    int port = static_cast<int>(n);
    len = cut_name(name, len, PORT_NAME_BYTES - 1);
    memcpy(port_names[port - 1], name, len);
    port_names[port - 1][len] = '\0';
    port_mark_seen(port);
}

// True when the four or five bytes at s spell the word in any letter case.
bool word_any_case(const unsigned char* s, const char* word) {
    for (; *word; ++s, ++word)
        if ((*s & ~0x20) != static_cast<unsigned char>(*word)) return false;
    return true;
}

// A listing starts after a line holding "} PORTS" (the node's prompt and the
// word in any case).
bool is_listing_header(const unsigned char* line, int len) {
    // Each '}' is looked at in turn; a line holds only a few.
    const unsigned char* const end = line + len;
    for (const unsigned char* p = line; end - p >= 7; p++) {
        p = static_cast<const unsigned char*>(memchr(p, '}', static_cast<size_t>(end - 6 - p)));
        if (!p) return false;
        if (p[1] == ' ' && word_any_case(p + 2, "PORTS")) return true;
    }
    return false;
}

// An entry line is two spaces, a port number whose first digit is 1 to 9,
// optionally one space, and the name.
bool is_listing_entry(const unsigned char* line, int len) {
    return len >= 4 && line[0] == ' ' && line[1] == ' ' && line[2] >= '1' && line[2] <= '9';
}

void take_listing_entry(const unsigned char* line, int len) {
    const unsigned char* p = line + 2;
    const unsigned char* end = line + len;
    int64_t n = read_digits(&p, end);
    if (p == end) return;
    if (*p == ' ' && ++p == end) return;
    name_port(n, p, static_cast<size_t>(end - p));
}

// Acts on one complete line of session text.
void take_session_line() {
    const unsigned char* line = reinterpret_cast<const unsigned char*>(ports_line_buf);
    int len = ports_line_len;
    if (len == 0) return; // the LF of a CR LF pair, or a blank line
    while (len > 0 && line[len - 1] <= 0x20) len--;
    if (len > 0) {
        if (ports_parse_mode == 0) {
            if (is_listing_header(line, len)) ports_parse_mode = 1;
        } else if (is_listing_entry(line, len)) {
            take_listing_entry(line, len);
        } else {
            // The first line that is not an entry ends the listing; it is not
            // looked at as the header of a new one.
            ports_loaded = 1;
            ports_parse_mode = 0;
        }
    }
    ports_line_len = 0;
}

} // namespace

int port_name_chars(const char* name, char32_t* out, int max) {
    const std::string_view text(name, strnlen(name, PORT_NAME_BYTES - 1));
    int count = 0;
    for (size_t i = 0; i < text.size() && count < max;) {
        char32_t c = next_shown_char(text, &i);
        if (c < 0x20 || c == 0x7F || shows_as_placeholder(c)) c = U'?';
        out[count++] = c;
    }
    return count;
}

void ports_set_default_names() {
    for (int n = 1; n <= NUM_PORTS; n++) snprintf(port_names[n - 1], PORT_NAME_BYTES, "Port %d", n);
}

void port_mark_seen(int n) {
    if (n >= 1 && n <= NUM_PORTS) port_seen |= 1u << (n - 1);
}

void feed_session_byte(unsigned char byte) {
    if (byte == '\r' || byte == '\n') {
        take_session_line();
    } else if (byte >= 0x20 && byte <= 0x7F) {
        if (ports_line_len >= 0 && ports_line_len < LINE_MAX_BYTES)
            ports_line_buf[ports_line_len++] = static_cast<char>(byte);
    }
}

void feed_session_text(const unsigned char* text, int len) {
    if (text == nullptr || len < 1) return;
    const unsigned char* s = text;
    const unsigned char* const end = text + len;
    while (s < end) {
        // The rest of a line longer than the buffer is dropped.
        const int room = ports_line_len >= 0 ? LINE_MAX_BYTES - ports_line_len : 0;
        int copied;
        s = copy_text_run<0x7F>(reinterpret_cast<unsigned char*>(ports_line_buf + ports_line_len),
                                room, s, end, &copied);
        ports_line_len += copied;
        if (s == end) break;
        const unsigned char c = *s++;
        if (c == '\r' || c == '\n') take_session_line();
    }
}

void parse_port_list(const unsigned char* payload, int len) {
    if (payload == nullptr || len < 1) return;
    const unsigned char* p = payload;
    const unsigned char* end = payload + len;
    int64_t count = read_digits(&p, end);
    if (p == end || *p != '|') return; // not a port list: nothing learnt
    // Every way of stopping from here on counts as a received port list.
    ports_loaded = 1;
    ++p;
    if (count == 0 || p == end) return;
    for (int64_t handled = 0; handled < count;) {
        int64_t n = read_digits(&p, end);
        if (p == end || *p != ' ') return;
        if (++p == end) return;
        const unsigned char* name = p;
        const unsigned char* bar =
            static_cast<const unsigned char*>(memchr(name, '|', static_cast<size_t>(end - name)));
        const unsigned char* name_end = bar ? bar : end;
        if (name_end > name) name_port(n, name, static_cast<size_t>(name_end - name));
        handled++;
        if (!bar) return;
        p = bar + 1;
        if (p == end) return;
    }
}

void ports_reset() {
    ports_set_default_names();
    port_seen = 0;
    ports_loaded = 0;
    ports_parse_mode = 0;
    ports_line_len = 0;
}
