// The per-tick drain of the session socket.
#include "receive_drain.h"

#include <cerrno>
#include <sys/socket.h>
#include <time.h>

namespace {

// Empties a socket in bounded steps: each block is received into one static buffer, counted and
// passed to the split before the next receive overwrites it. The monotonic clock keeps the time
// limit unaffected by changes to the system time.
long long now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace

drain_result drain_socket(int fd, int& mon_data, const split_sink& sink, std::size_t max_bytes,
                          int budget_ms) {
    static unsigned char buf[ReceiveSize];
    drain_result r{drain_outcome::drained, 0, 0, 0};
    long long deadline = now_us() + static_cast<long long>(budget_ms) * 1000;
    for (;;) {
        std::size_t want = max_bytes - r.bytes < sizeof buf ? max_bytes - r.bytes : sizeof buf;
        if (want == 0) {
            r.outcome = drain_outcome::more_waiting;
            return r;
        }
        ssize_t n = recv(fd, buf, want, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return r;
        if (n <= 0) {
            r.outcome = drain_outcome::ended;
            return r;
        }
        auto got = static_cast<std::size_t>(n);
        r.bytes += got;
        r.receives++;
        if (got > r.largest) r.largest = got;
        split_received(std::span<const unsigned char>(buf, got), mon_data, sink);
        if (r.bytes >= max_bytes || now_us() >= deadline) {
            r.outcome = drain_outcome::more_waiting;
            return r;
        }
    }
}
