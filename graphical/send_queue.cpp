// The send queue: one ring, filled by whole pieces, emptied in the socket's pace.
#include "send_queue.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace {

// Holds outgoing bytes in a ring described by Head and Len, which put, flush and clear share. The
// write position is derived from the two, and Len never exceeds the ring's size.
unsigned char Ring[SendQueueSize];
std::size_t Head; // the oldest queued byte
std::size_t Len;

void copy_in(std::string_view s) {
    while (!s.empty()) {
        std::size_t at = (Head + Len) % SendQueueSize;
        // Copies up to the ring's physical end; a piece that crosses it continues at index 0 on
        // the next pass.
        std::size_t n = std::min(s.size(), SendQueueSize - at);
        std::memcpy(Ring + at, s.data(), n);
        Len += n;
        s.remove_prefix(n);
    }
}

} // namespace

bool send_queue_put(std::string_view data, std::string_view tail) {
    // Tested for both parts before either is copied, so a line never goes in without its tail.
    if (data.size() + tail.size() > SendQueueSize - Len) return false;
    copy_in(data);
    copy_in(tail);
    return true;
}

std::size_t send_queue_length() {
    return Len;
}

flush_outcome send_queue_flush(int fd) {
    while (Len > 0) {
        std::size_t n = std::min(Len, SendQueueSize - Head);
        ssize_t sent = send(fd, Ring + Head, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return flush_outcome::blocked;
        if (sent <= 0) {
            send_queue_clear();
            return flush_outcome::failed;
        }
        Head = (Head + static_cast<std::size_t>(sent)) % SendQueueSize;
        // A partial send removes only the bytes taken; the rest keeps its order.
        Len -= static_cast<std::size_t>(sent);
    }
    Head = 0;
    return flush_outcome::empty;
}

void send_queue_clear() {
    Head = 0;
    Len = 0;
}
