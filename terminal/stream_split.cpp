// The receive stream demultiplexer: splits each received block into session
// text, monitor frames (0xFF ... 0xFE) and the port-list frame (0xFF 0xFF ...).
#include "stream_split.h"

#include <cstring>

#include "client.h"
#include "colours.h"
#include "panes.h"
#include "ports.h"
#include "reconnect.h"
#include "session_log.h"

int32_t in_mon_frame;
unsigned char mon_fbuf[MON_FRAME_BYTES];
int32_t mon_flen;

namespace {

constexpr unsigned char FRAME_OPEN = 0xFF;
constexpr unsigned char FRAME_CLOSE = 0xFE;
constexpr unsigned char ESC = 0x1B;
constexpr int32_t MON_FRAME_MAX = MON_FRAME_BYTES - 1;

// A port number in a frame never needs more digits than this to be told
// apart from 1 to 32.
constexpr int PORT_NUMBER_CAP = 100;

// Session text goes to the PORTS-listing watcher and as one run to the output pane.
void take_session_text(const unsigned char* text, int len) {
    feed_session_text(text, len);
    append_out(reinterpret_cast<const char*>(text), len, pair_attr(PAIR_WHITE));
    reconnect_take_text(text, len);
}

bool is_port_word(const unsigned char* s) {
    return (s[0] & ~0x20) == 'P' && (s[1] & ~0x20) == 'O' && (s[2] & ~0x20) == 'R' &&
           (s[3] & ~0x20) == 'T';
}

// Marks every port named "PORT=n" (any case) in one chunk of frame content.
// A leading colour code is skipped; words cut by a block boundary are not
// joined with the next block.
void scan_ports(const unsigned char* chunk, int len) {
    if (len > 0 && chunk[0] == ESC) {
        chunk += 2;
        len -= 2;
    }
    if (len <= 4) return;
    const unsigned char* end = chunk + len;
    // An '=' counts from offset 4 on (room for the word) and when a byte follows it.
    const unsigned char* p = chunk + 4;
    while (p < end - 1) {
        const unsigned char* eq =
            static_cast<const unsigned char*>(memchr(p, '=', static_cast<size_t>(end - 1 - p)));
        if (!eq) return;
        if (is_port_word(eq - 4)) {
            int n = 0;
            for (const unsigned char* d = eq + 1; d < end && *d >= '0' && *d <= '9'; d++)
                if (n < PORT_NUMBER_CAP) n = n * 10 + (*d - '0');
            port_mark_seen(n);
        }
        p = eq + 1;
    }
}

// Frames holding ">NODES" are dropped unless the user monitors nodes
// broadcasts; the node may send them anyway.
bool passes_nodes_filter(int32_t len) {
    if (len <= 5 || mon_nodes != 0) return true;
    // Each '>' is looked at in turn; a frame holds only a few.
    const unsigned char* const end = mon_fbuf + len;
    for (const unsigned char* p = mon_fbuf; end - p >= 6; p++) {
        p = static_cast<const unsigned char*>(memchr(p, '>', static_cast<size_t>(end - 5 - p)));
        if (!p) return true;
        if (memcmp(p + 1, "NODES", 5) == 0) return false;
    }
    return true;
}

void finish_frame() {
    int32_t len = mon_flen;
    if (len > 0) {
        mon_fbuf[len] = '\0';
        if (passes_nodes_filter(len) && mon_visible)
            append_mon(reinterpret_cast<const char*>(mon_fbuf), len, pair_attr(PAIR_GREEN));
    }
    mon_flen = 0;
    in_mon_frame = 0;
}

// Collects one chunk of frame content; what does not fit is dropped.
void collect_frame(const unsigned char* chunk, int len) {
    if (len >= 2) scan_ports(chunk, len);
    int room = MON_FRAME_MAX - mon_flen;
    int n = len < room ? len : room;
    if (n > 0) {
        memcpy(mon_fbuf + mon_flen, chunk, static_cast<size_t>(n));
        mon_flen += n;
    }
}

} // namespace

void zav_process(const char* data, int len) {
    if (data == nullptr || len < 1) return;
    const unsigned char* block = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* p = block;
    const unsigned char* end = block + len;
    while (p < end) {
        size_t rest = static_cast<size_t>(end - p);
        if (!in_mon_frame) {
            const unsigned char* f = static_cast<const unsigned char*>(memchr(p, FRAME_OPEN, rest));
            if (!f) {
                take_session_text(p, static_cast<int>(rest));
                break;
            }
            if (f > p) take_session_text(p, static_cast<int>(f - p));
            if (f + 1 < end && f[1] == FRAME_OPEN) {
                // A port-list frame runs to the end of the block.
                parse_port_list(f + 2, static_cast<int>(end - (f + 2)));
                break;
            }
            in_mon_frame = 1;
            mon_flen = 0;
            // At the end of the block the frame's content starts with the next
            // block, whatever its first byte is.
            if (f + 1 == end) break;
            p = f + 1; // the byte after the 0xFF is the first content byte
        } else {
            const unsigned char* e =
                static_cast<const unsigned char*>(memchr(p, FRAME_CLOSE, rest));
            const unsigned char* chunk_end = e ? e : end;
            collect_frame(p, static_cast<int>(chunk_end - p));
            if (!e) break;
            finish_frame();
            p = e + 1;
        }
    }
    // The log gets every block whole, framing and port list included.
    if (logging && log_file) log_write(data, static_cast<size_t>(len));
}

void stream_split_reset() {
    in_mon_frame = 0;
    mon_flen = 0;
}
