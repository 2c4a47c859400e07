// A test's end of a connection to the simulated node.
#include "node_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Time left until `end`, never below 0, because poll() takes a negative timeout as waiting for
// ever. The cast drops fractions, so 0.9 ms left gives 0 and the last poll returns at once.
int ms_left(clock_type::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

// The storage is large enough for either address family, and `len` carries the size of the one
// chosen. When a step fails, fd_ keeps its -1, which is what ok() reports.
node_client::node_client(int port, bool ipv6) {
    sockaddr_storage ss{};
    socklen_t len;
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(port));
        a->sin6_addr = in6addr_loopback;
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(port));
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof *a;
    }
    int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

node_client::~node_client() {
    if (fd_ >= 0) close(fd_);
}

// A send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL makes a
// connection closed by the node an error here instead of a SIGPIPE that would end the test
// program. After an error the rest is dropped without a report.
void node_client::send(std::string_view bytes) {
    while (!bytes.empty() && fd_ >= 0) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// One wait and at most one receive. False means no new bytes, whether from a timeout or the end of
// the connection; closed_ tells the two apart.
bool node_client::read_some(std::chrono::milliseconds limit) {
    if (fd_ < 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(limit.count()));
    if (r <= 0) return false;
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    received_.append(buf, static_cast<size_t>(n));
    return true;
}

bool node_client::read_until(const std::function<bool(const std::string&)>& done,
                             std::chrono::milliseconds limit) {
    auto end = clock_type::now() + limit;
    // `done` is tried before the deadline and closed_ are looked at, so bytes that came just
    // before the close still count.
    while (!done(received_)) {
        if (closed_ || clock_type::now() >= end) return false;
        read_some(std::chrono::milliseconds(ms_left(end)));
    }
    return true;
}

bool node_client::read_until_contains(std::string_view needle, std::chrono::milliseconds limit) {
    return read_until(
        [needle](const std::string& r) { return r.find(needle) != std::string::npos; }, limit);
}

bool node_client::read_until_closed(std::chrono::milliseconds limit) {
    auto end = clock_type::now() + limit;
    while (!closed_ && clock_type::now() < end) read_some(std::chrono::milliseconds(ms_left(end)));
    return closed_;
}

void node_client::read_for(std::chrono::milliseconds span) {
    auto end = clock_type::now() + span;
    while (!closed_ && clock_type::now() < end) read_some(std::chrono::milliseconds(ms_left(end)));
}

std::string node_client::read_block(size_t size, std::chrono::milliseconds limit) {
    if (fd_ < 0 || closed_) return "";
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return "";
    std::string buf(size, '\0');
    // A single receive, so that the result shows how the node grouped its bytes. They also go to
    // received_, which stays the full record.
    ssize_t n = recv(fd_, buf.data(), size, 0);
    if (n <= 0) {
        closed_ = true;
        return "";
    }
    buf.resize(static_cast<size_t>(n));
    received_ += buf;
    return buf;
}
