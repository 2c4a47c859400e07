// The send queue: one ring, filled by whole pieces, emptied in the socket's pace.
#include "send_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace {

// Puts s at the back of the ring; the caller has made sure it fits.
void copy_in(send_queue& q, std::string_view s) {
    // Runs at most twice when the piece fits: with head at 1048570 and len 4, ten bytes go in as
    // two at 1048574 and, after the wrap, eight at 0.
    while (!s.empty()) {
        const std::size_t at = (q.head + q.len) % SEND_QUEUE_BYTES;
        const std::size_t n = std::min(s.size(), SEND_QUEUE_BYTES - at);
        std::memcpy(q.ring + at, s.data(), n);
        q.len += n;
        s.remove_prefix(n);
    }
}

} // namespace

bool send_queue_fits(const send_queue& q, std::size_t n) {
    // len stays at or below the ring's size, so this subtraction cannot wrap, whereas q.len + n
    // could for a huge n.
    return n <= SEND_QUEUE_BYTES - q.len;
}

bool send_queue_put(send_queue& q, std::string_view data, std::string_view tail) {
    if (!send_queue_fits(q, data.size() + tail.size())) return false;
    copy_in(q, data);
    copy_in(q, tail);
    return true;
}

std::size_t send_queue_length(const send_queue& q) {
    return q.len;
}

flush_outcome send_queue_flush(send_queue& q, int fd) {
    while (q.len > 0) {
        // Only the run up to the ring's end is contiguous; a wrapped rest goes out in the next
        // pass.
        const std::size_t n = std::min(q.len, SEND_QUEUE_BYTES - q.head);
        const ssize_t sent = send(fd, q.ring + q.head, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        // head and len already count what earlier passes sent, so a later flush resumes at the
        // first unsent byte.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return flush_outcome::blocked;
        if (sent <= 0) {
            send_queue_clear(q);
            return flush_outcome::failed;
        }
        q.head = (q.head + static_cast<std::size_t>(sent)) % SEND_QUEUE_BYTES;
        q.len -= static_cast<std::size_t>(sent);
    }
    q.head = 0;
    return flush_outcome::empty;
}

void send_queue_clear(send_queue& q) {
    q.head = 0;
    q.len = 0;
}
