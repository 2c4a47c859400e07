// Reading an old session log into the panes, as dorlink showed the session live.
#include "log_view.h"

#include "shown_name.h"
#include "stream_split.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

const char* view_file = nullptr;

namespace {

// Room for a file name as shown: each byte may become a character of up to 3 bytes.
constexpr size_t LOG_VIEW_NAME_BYTES = 3 * 256 + 1;
constexpr unsigned char FRAME_OPEN = 0xFF;
constexpr unsigned char FRAME_CLOSE = 0xFE;

unsigned char view_buf[LOG_VIEW_BLOCK];

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool is_name_byte(unsigned char c) {
    return c != '|' && c >= 0x20 && c != FRAME_OPEN && c != FRAME_CLOSE;
}

// Steps over decimal digits; returns their value, capped far above any count.
unsigned long long skip_digits(const unsigned char* data, size_t len, size_t& i) {
    unsigned long long n = 0;
    for (; i < len && is_digit(data[i]); i++)
        if (n < (1ull << 40)) n = n * 10 + (data[i] - '0');
    return n;
}

} // namespace

size_t port_list_length(const unsigned char* data, size_t len) {
    size_t i = 0;
    const unsigned long long count = skip_digits(data, len, i);
    if (i == len) return len;
    if (data[i] != '|') return i; // no port list: nothing of it to keep
    i++;
    for (unsigned long long k = 0; k < count; k++) {
        skip_digits(data, len, i);
        if (i == len) return len;
        if (data[i] != ' ') return i;
        i++;
        while (i < len && is_name_byte(data[i])) i++;
        if (i == len) return len;
        if (data[i] != '|') return i;
        i++; // the separator, or the one allowed after the last entry
    }
    if (i < len && data[i] == FRAME_CLOSE) i++;
    return i;
}

log_piece next_log_piece(const unsigned char* data, size_t len, bool in_frame) {
    size_t i = 0;
    while (i < len) {
        if (in_frame) {
            const void* e = memchr(data + i, FRAME_CLOSE, len - i);
            if (!e) return {len, false};
            i = static_cast<size_t>(static_cast<const unsigned char*>(e) - data) + 1;
            in_frame = false;
            continue;
        }
        const void* found = memchr(data + i, FRAME_OPEN, len - i);
        if (!found) return {len, false};
        const size_t f = static_cast<size_t>(static_cast<const unsigned char*>(found) - data);
        // A 0xFF at the end: whether it opens a monitor frame or a port list
        // is told by the byte after it.
        if (f + 1 == len) return {len, true};
        if (data[f + 1] == FRAME_OPEN) {
            const size_t payload = port_list_length(data + f + 2, len - f - 2);
            const size_t end = f + 2 + payload;
            return {end, end == len};
        }
        in_frame = true;
        i = f + 1;
    }
    return {len, false};
}

bool view_log(const char* path, char* why, size_t why_size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        char name[LOG_VIEW_NAME_BYTES];
        shown_name(path, name, sizeof name);
        snprintf(why, why_size, "cannot open %s: %s", name, strerror(err));
        return false;
    }
    size_t have = 0;
    bool at_end = false;
    for (;;) {
        if (!at_end && have < sizeof view_buf) {
            const ssize_t n = read(fd, view_buf + have, sizeof view_buf - have);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                char name[LOG_VIEW_NAME_BYTES];
                shown_name(path, name, sizeof name);
                snprintf(why, why_size, "cannot read %s: %s", name, strerror(err));
                close(fd);
                return false;
            }
            if (n == 0) at_end = true;
            have += static_cast<size_t>(n);
        }
        if (have == 0) break;
        const log_piece piece = next_log_piece(view_buf, have, in_mon_frame != 0);
        // Complete what the next bytes decide before handing the piece on,
        // unless there are none or the buffer is full.
        if (piece.more && !at_end && have < sizeof view_buf) continue;
        zav_process(reinterpret_cast<const char*>(view_buf), static_cast<int>(piece.len));
        memmove(view_buf, view_buf + piece.len, have - piece.len);
        have -= piece.len;
    }
    close(fd);
    view_file = path;
    return true;
}

void log_view_reset() {
    view_file = nullptr;
}
