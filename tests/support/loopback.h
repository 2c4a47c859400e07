// Loopback peers for connection tests: a listener on a free port, a port that
// refuses, a listener whose accept queue is full, so that a connection
// attempt gets no answer at all, and a node that accepts and never reads.
// Nothing here leaves the machine.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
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

    // Filled at once, or (fill_now false) when fill() is called: until then
    // the queue takes one connection.
    explicit full_queue_listener(bool fill_now = true) {
        if (fill_now) fill();
    }
    void fill() {
        if (lst.fd < 0 || stalled_) return;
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

// A node that answers late: its accept queue is full, so that a connect gets
// no answer, until free_after() has run out; from then on it accepts every
// connection and keeps all that they send (the queue's fillers send nothing).
struct late_node {
    full_queue_listener full;

    late_node() : thread_([this] { run(); }) {}
    ~late_node() {
        stop_ = true;
        thread_.join();
        for (int c : accepted_) close(c);
    }
    late_node(const late_node&) = delete;
    late_node& operator=(const late_node&) = delete;

    bool stalled() const { return full.stalled(); }
    const std::string& port() const { return full.port(); }
    // The queue frees `delay` from now.
    void free_after(std::chrono::milliseconds delay) { free_at_ms_ = now_ms() + delay.count(); }
    bool freed() const { return freed_; }
    std::string received() {
        std::lock_guard<std::mutex> hold(lock_);
        return received_;
    }

  private:
    static long long now_ms() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void run() {
        while (!stop_) {
            if (!freed_) {
                if (now_ms() < free_at_ms_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                for (int c : full.fillers) close(c);
                full.fillers.clear();
                freed_ = true;
            }
            std::vector<pollfd> fds{{full.lst.fd, POLLIN, 0}};
            for (int c : accepted_) fds.push_back({c, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int c = accept(full.lst.fd, nullptr, nullptr);
                if (c >= 0) accepted_.push_back(c);
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                ssize_t n = recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) {
                    // Ended: no longer watched.
                    for (int& c : accepted_)
                        if (c == fds[i].fd) c = -1;
                    close(fds[i].fd);
                    continue;
                }
                std::lock_guard<std::mutex> hold(lock_);
                received_.append(buf, static_cast<std::size_t>(n));
            }
            std::erase(accepted_, -1);
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<bool> freed_{false};
    std::atomic<long long> free_at_ms_{now_ms() + 3'600'000};
    std::vector<int> accepted_;
    std::mutex lock_;
    std::string received_;
    std::thread thread_;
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
