// Reading an old session log into the panes, as dorlink showed the session live.
#include "log_view.h"

#include "panes.h"
#include "shown_name.h"
#include "stream_split.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* view_file = nullptr;

namespace {

// Room for a file name as shown: each byte may become a character of up to 3 bytes.
constexpr size_t LOG_VIEW_NAME_BYTES = 3 * 256 + 1;
constexpr unsigned char FRAME_OPEN = 0xFF;
constexpr unsigned char FRAME_CLOSE = 0xFE;

unsigned char view_buf[LOG_VIEW_BLOCK];
// The first look at a regular file, for its lines, reads in larger blocks.
unsigned char count_buf[64 * 1024];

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

namespace {

// Whether the viewer stopped at its limit, and the notice that says so.
bool view_cut;

void fail(char* why, size_t why_size, const char* what, const char* path, int err) {
    char name[LOG_VIEW_NAME_BYTES];
    shown_name(path, name, sizeof name);
    snprintf(why, why_size, "cannot %s %s: %s", what, name, strerror(err));
}

// The CR and LF bytes among n bytes: in pieces of a fixed 64 bytes, which
// the compiler turns into vector instructions, and then the rest.
size_t count_ends(const unsigned char* b, size_t n) {
    size_t total = 0;
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        unsigned c = 0;
        for (size_t k = 0; k < 64; k++) c += (b[i + k] == '\r') + (b[i + k] == '\n');
        total += c;
    }
    for (; i < n; i++) total += (b[i] == '\r') + (b[i] == '\n');
    return total;
}

// Counts the line ends (CR and LF) in the first `limit` bytes of the file:
// no pane gets more lines than that, plus one. Leaves the file at its start.
bool count_line_ends(int fd, size_t limit, int64_t& ends, int& err) {
    ends = 0;
    size_t seen = 0;
    while (seen < limit) {
        const ssize_t n = read(fd, count_buf, std::min(sizeof count_buf, limit - seen));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            return false;
        }
        if (n == 0) break;
        ends += count_ends(count_buf, static_cast<size_t>(n));
        seen += static_cast<size_t>(n);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        err = errno;
        return false;
    }
    return true;
}

} // namespace

bool view_log(const char* path, char* why, size_t why_size) {
    view_cut = false;
    // Without waiting: a FIFO that no one writes to is an empty log rather
    // than an open() that never returns.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fail(why, why_size, "open", path, errno);
        return false;
    }
    // Reading waits for a pipe's writer (Ctrl+C ends the program meanwhile).
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The panes are sized for the whole log: a regular file for the lines it
    // holds, anything else (a pipe, a device) for the limit.
    struct stat st {};
    size_t limit = LOG_VIEW_MAX_BYTES;
    int64_t lines = LOG_VIEW_MAX_LINES;
    bool beyond_limit = true; // whether more than the limit may come
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        beyond_limit = static_cast<uint64_t>(st.st_size) > LOG_VIEW_MAX_BYTES;
        limit = std::min<size_t>(static_cast<size_t>(st.st_size), LOG_VIEW_MAX_BYTES);
        int64_t ends = 0;
        int err = 0;
        if (!count_line_ends(fd, limit, ends, err)) {
            fail(why, why_size, "read", path, err);
            close(fd);
            return false;
        }
        lines = std::min<int64_t>(ends + 1, LOG_VIEW_MAX_LINES);
    }
    // A piece adds at most one line per byte, and the notices need room too.
    // The text of a line takes at most twice its bytes in the file (a byte
    // that is no UTF-8 becomes a character of two bytes).
    const auto ring = static_cast<int32_t>(lines + LOG_VIEW_BLOCK + 16);
    if (!panes_size_for(ring, 2 * limit + 2 * LOG_VIEW_BLOCK + 4096)) {
        fail(why, why_size, "view", path, ENOMEM);
        close(fd);
        return false;
    }
    size_t have = 0;
    size_t taken = 0; // bytes read from the file
    bool at_end = false;
    for (;;) {
        if (!at_end && have < sizeof view_buf) {
            const size_t room = std::min(sizeof view_buf - have, limit - taken);
            const ssize_t n = room == 0 ? 0 : read(fd, view_buf + have, room);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(why, why_size, "read", path, errno);
                close(fd);
                return false;
            }
            if (n == 0) at_end = true;
            // At the limit with more to come: the rest is not shown.
            if (room == 0) view_cut = beyond_limit;
            have += static_cast<size_t>(n);
            taken += static_cast<size_t>(n);
        }
        if (have == 0) break;
        if (pane_line_count(pane_id::output) >= lines ||
            pane_line_count(pane_id::monitor) >= lines) {
            view_cut = true;
            break;
        }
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

bool log_view_cut() {
    return view_cut;
}

void log_view_reset() {
    view_file = nullptr;
    view_cut = false;
}
