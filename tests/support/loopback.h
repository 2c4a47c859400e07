// Loopback peers for connection tests: a listener on a free port, a port that
// refuses, a listener whose accept queue is full, so that a connection
// attempt gets no answer at all, and a node that accepts and never reads.
// Nothing here leaves the machine.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace loopback {

// The port a socket is bound to, as text.
inline std::string bound_port(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "";
    if (ss.ss_family == AF_INET6)
        return std::to_string(ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port));
    return std::to_string(ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port));
}

// A TCP socket bound to a free port of 127.0.0.1 (or ::1); -1 on failure.
inline int bound_socket(int family = AF_INET) {
    int fd = socket(family, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int r;
    if (family == AF_INET6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        r = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        r = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (r != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A listening socket on a free loopback port; fd is -1 when that failed.
struct listener {
    int fd = -1;
    std::string port;

    explicit listener(int backlog = 8, int family = AF_INET) {
        fd = bound_socket(family);
        if (fd < 0) return;
        if (listen(fd, backlog) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        port = bound_port(fd);
    }
    ~listener() {
        if (fd >= 0) close(fd);
    }
    listener(const listener&) = delete;
    listener& operator=(const listener&) = delete;
};

// A loopback port that refuses connections: bound, so that nobody else takes
// it while the test runs, but not listening.
struct refusing_port {
    int fd = -1;
    std::string port;

    refusing_port() {
        fd = bound_socket();
        if (fd >= 0) port = bound_port(fd);
    }
    ~refusing_port() {
        if (fd >= 0) close(fd);
    }
    refusing_port(const refusing_port&) = delete;
    refusing_port& operator=(const refusing_port&) = delete;
};

// A listener with backlog 0 whose accept queue is filled with connections
// that are never accepted. The kernel's behaviour is not assumed: filling
// stops at the first attempt that got no answer within half a second, and
// stalled() says whether one did (so that further attempts hang as well).
struct full_queue_listener {
    listener lst{0};
    std::vector<int> fillers;
    bool stalled_ = false;

    full_queue_listener() {
        if (lst.fd < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(lst.port)));
        for (int i = 0; i < 16 && !stalled_; i++) {
            int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (c < 0) return;
            fillers.push_back(c);
            if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
            if (errno != EINPROGRESS) return;
            pollfd p{c, POLLOUT, 0};
            stalled_ = poll(&p, 1, 500) == 0;
        }
    }
    ~full_queue_listener() {
        for (int c : fillers) close(c);
    }
    full_queue_listener(const full_queue_listener&) = delete;
    full_queue_listener& operator=(const full_queue_listener&) = delete;

    bool stalled() const { return stalled_; }
    const std::string& port() const { return lst.port; }
};

// A node that accepts and then never reads a byte. Its receive buffer is made
// small before it listens (the accepted socket inherits it), so that the
// client's own send queue soon holds what the socket cannot take.
struct stalled_node {
    int listen_fd = -1;
    int peer = -1;
    std::string port; // empty when the listener could not be made

    stalled_node() {
        listen_fd = bound_socket();
        if (listen_fd < 0) return;
        int small = 4096;
        setsockopt(listen_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        if (listen(listen_fd, 1) != 0) return;
        port = bound_port(listen_fd);
    }
    ~stalled_node() {
        if (peer >= 0) close(peer);
        if (listen_fd >= 0) close(listen_fd);
    }
    stalled_node(const stalled_node&) = delete;
    stalled_node& operator=(const stalled_node&) = delete;

    // Accepts the client that connects within `limit_ms`; whether one did.
    bool accept_peer(int limit_ms = 20000) {
        if (port.empty()) return false;
        pollfd p{listen_fd, POLLIN, 0};
        if (poll(&p, 1, limit_ms) == 1) peer = accept(listen_fd, nullptr, nullptr);
        return peer >= 0;
    }
};

} // namespace loopback
