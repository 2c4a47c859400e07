// The node's network side: loopback listeners and one poll loop over every
// client, which reads, records, hands bytes to the client's session (or pours
// a replay or flood into it) and writes what the client will take.
#include "server.h"

#include "feed.h"
#include "session.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int max_clients = 32;
constexpr int max_listeners = 4;
// How long a closing connection waits for the client to close its side, so
// that what the node sent last is not lost to a reset.
constexpr int linger_ms = 2000;
constexpr size_t read_size = 4096;
constexpr size_t flood_chunk = 64 * 1024;

struct client {
    int fd = -1;
    int id = 0;
    bool lingering = false; // shut down for writing; waiting for the client to close
    int64_t linger_until = 0;
    int64_t close_at = -1; // --close-after: when the node ends this connection
    int record_fd = -1;    // this client's own record file
    session s;
    // Replay and flood: bytes made but not yet taken by the socket.
    std::string pending;
    size_t pending_pos = 0;
    uint64_t replay_pos = 0;
    int64_t next_block = 0;
    bool stream_done = false;
    flood_gen flood;
    int64_t next_read = 0; // --read-rate: when the next bytes may be read
};

const node_options* opts;
std::array<client, max_clients> clients;
std::array<int, max_listeners> listeners;
int num_listeners = 0;
int shared_record_fd = -1; // one record file for every client
bool record_per_client = false;
int replay_fd = -1;
int next_id = 1;
volatile sig_atomic_t stop_requested = 0;

void on_stop_signal(int) {
    stop_requested = 1;
}

int64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void note(const client& c, const char* what) {
    if (opts->verbose) fprintf(stderr, "simnode: client %d: %s\n", c.id, what);
}

// Writes all of `len` bytes to a record file; the file is complete after every block.
void write_all(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        len -= static_cast<size_t>(n);
    }
}

int open_record_file(const std::string& path) {
    // Mode 0600: clients send their passwords.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fprintf(stderr, "simnode: cannot write %s: %s\n", path.c_str(), strerror(errno));
    return fd;
}

// Closes the listeners opened so far.
void close_listeners() {
    for (int i = 0; i < num_listeners; i++) close(listeners[i]);
    num_listeners = 0;
}

// Opens one listener on `address`:`port`; returns the socket or -1 with errno set.
int open_listener(const std::string& address, int port) {
    sockaddr_storage ss{};
    socklen_t len;
    int family;
    auto* a4 = reinterpret_cast<sockaddr_in*>(&ss);
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
    if (inet_pton(AF_INET, address.c_str(), &a4->sin_addr) == 1) {
        family = a4->sin_family = AF_INET;
        a4->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof *a4;
    } else if (inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr) == 1) {
        family = a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof *a6;
    } else {
        errno = EINVAL;
        return -1;
    }
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 16) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

int bound_port(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

// Binds every listener to the same port. With port 0 the first one picks a
// free port and the others follow it; if one of them finds it taken, all try
// again. ::1 is left out quietly when the default asks for it and the machine
// has no IPv6. Returns the port, or 0.
int open_listeners() {
    bool defaults = opts->listen.empty();
    std::vector<std::string> addresses =
        defaults ? std::vector<std::string>{"127.0.0.1", "::1"} : opts->listen;
    for (int attempt = 0; attempt < 20; attempt++) {
        int port = opts->port;
        bool retry = false;
        for (const std::string& address : addresses) {
            int fd = open_listener(address, port);
            if (fd < 0) {
                int e = errno;
                if (defaults && address == "::1" &&
                    (e == EAFNOSUPPORT || e == EADDRNOTAVAIL || e == EPROTONOSUPPORT))
                    continue;
                if (e == EADDRINUSE && opts->port == 0 && num_listeners > 0) {
                    retry = true;
                    break;
                }
                fprintf(stderr, "simnode: cannot listen on %s port %d: %s\n", address.c_str(), port,
                        strerror(e));
                close_listeners();
                return 0;
            }
            listeners[num_listeners++] = fd;
            port = bound_port(fd);
        }
        if (!retry && num_listeners > 0) return port;
        close_listeners();
    }
    fprintf(stderr, "simnode: found no free port for every listener\n");
    return 0;
}

void drop_client(client& c) {
    note(c, "gone");
    close(c.fd);
    if (c.record_fd >= 0) close(c.record_fd);
    c.fd = -1;
    c.record_fd = -1;
    c.s = session{};
    c.pending.clear();
}

// Ends the node's side of the connection; the client's last bytes are still read.
void begin_linger(client& c, int64_t now) {
    if (c.lingering) return;
    shutdown(c.fd, SHUT_WR);
    c.lingering = true;
    c.linger_until = now + linger_ms;
    note(c, "closing");
}

void accept_client(int listener, int64_t now) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    client* c = nullptr;
    for (client& slot : clients) {
        if (slot.fd < 0) {
            c = &slot;
            break;
        }
    }
    if (!c) {
        fprintf(stderr, "simnode: too many clients, refusing one\n");
        close(fd);
        return;
    }
    *c = client{};
    c->fd = fd;
    c->id = next_id++;
    if (record_per_client) {
        c->record_fd =
            open_record_file(opts->record_path + "/client-" + std::to_string(c->id) + ".raw");
    }
    session_start(c->s, c->id, *opts, now);
    flood_init(c->flood, opts->seed + static_cast<uint64_t>(c->id) - 1, opts->flood_bytes,
               opts->radio_ports);
    c->next_block = now;
    if (opts->portlist_first && opts->mode != node_mode::session) {
        // The port list, then nothing for the gap, so that it ends the
        // block the client receives, as after a real login.
        std::string frame;
        append_portlist_frame(opts->radio_ports, opts->portlist_closed, frame);
        c->pending = frame;
        c->next_block = now + opts->portlist_gap_ms;
    }
    note(*c, "connected");
    if (opts->close_after_ms > 0) c->close_at = now + opts->close_after_ms;
    if (opts->close_after_accept || c->id <= opts->refuse_count) begin_linger(*c, now);
}

void record(const client& c, const char* data, size_t len) {
    if (c.record_fd >= 0) write_all(c.record_fd, data, len);
    if (shared_record_fd >= 0) write_all(shared_record_fd, data, len);
}

void read_client(client& c, int64_t now) {
    char buf[read_size];
    // A slow node takes a twentieth of its second's bytes at a time.
    const size_t want =
        opts->read_rate > 0
            ? std::min(sizeof buf, static_cast<size_t>(std::max(1, opts->read_rate / 20)))
            : sizeof buf;
    ssize_t n = recv(c.fd, buf, want, 0);
    if (n > 0 && opts->read_rate > 0) c.next_read = now + n * 1000 / opts->read_rate;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        drop_client(c);
        return;
    }
    record(c, buf, static_cast<size_t>(n));
    if (c.lingering || opts->silent || opts->mode != node_mode::session) return;
    session_input(c.s, buf, static_cast<size_t>(n), now);
}

// Makes the next piece of a replay or flood when the last one has gone.
void refill_stream(client& c, int64_t now) {
    if (c.stream_done || c.pending_pos < c.pending.size()) return;
    c.pending.clear();
    c.pending_pos = 0;
    if (now < c.next_block) return;
    if (opts->mode == node_mode::flood) {
        c.pending.resize(flood_chunk);
        size_t n = flood_fill(c.flood, c.pending.data(), flood_chunk);
        c.pending.resize(n);
        if (n == 0) c.stream_done = true;
        return;
    }
    c.pending.resize(static_cast<size_t>(opts->block));
    ssize_t n =
        pread(replay_fd, c.pending.data(), c.pending.size(), static_cast<off_t>(c.replay_pos));
    if (n <= 0) {
        c.pending.clear();
        c.stream_done = true;
        return;
    }
    c.pending.resize(static_cast<size_t>(n));
    c.replay_pos += static_cast<uint64_t>(n);
    c.next_block = now + opts->pace_ms;
}

// What the client is offered now: a pointer and a count.
size_t sendable(client& c, int64_t now, const char*& data) {
    if (c.lingering || opts->silent) return 0;
    if (opts->mode == node_mode::session) {
        data = c.s.out.data();
        return session_sendable(c.s, now);
    }
    refill_stream(c, now);
    data = c.pending.data() + c.pending_pos;
    return c.pending.size() - c.pending_pos;
}

// Whether the node is done with what it had to send on this connection.
bool finished(client& c) {
    if (opts->silent) return false;
    if (opts->mode == node_mode::session) return session_closing(c.s) && c.s.out.empty();
    return opts->close_at_end && c.stream_done && c.pending_pos >= c.pending.size();
}

void write_client(client& c, int64_t now) {
    const char* data = nullptr;
    size_t len = sendable(c, now, data);
    if (len == 0) return;
    ssize_t n = send(c.fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n < 0) {
        drop_client(c);
        return;
    }
    if (opts->mode == node_mode::session) {
        session_sent(c.s, static_cast<size_t>(n));
    } else {
        c.pending_pos += static_cast<size_t>(n);
        refill_stream(c, now);
    }
    if (finished(c)) begin_linger(c, now);
}

// Runs what is due for every client and says when the loop must wake next.
int64_t run_timers(int64_t now) {
    int64_t due = now + 1000;
    for (client& c : clients) {
        if (c.fd < 0) continue;
        if (c.lingering) {
            if (now >= c.linger_until) {
                drop_client(c);
                continue;
            }
            due = std::min(due, c.linger_until);
            continue;
        }
        if (c.close_at >= 0) {
            if (now >= c.close_at) {
                begin_linger(c, now);
                continue;
            }
            due = std::min(due, c.close_at);
        }
        if (opts->mode == node_mode::session && !opts->silent) {
            session_tick(c.s, now);
            int64_t t = session_next_due(c.s, now);
            if (t >= 0) due = std::min(due, t);
        } else if (opts->mode != node_mode::session && !opts->silent) {
            refill_stream(c, now);
            if (!c.stream_done && c.pending_pos >= c.pending.size())
                due = std::min(due, c.next_block);
        }
        if (finished(c)) begin_linger(c, now);
    }
    return due;
}

// The signals that end the node are blocked except while it waits in ppoll,
// so that one arriving between two waits is not missed. This is set up before
// the port is printed: whoever reads the port may send SIGTERM at once.
void catch_stop_signals(sigset_t& old_mask) {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigprocmask(SIG_BLOCK, &stop_signals, &old_mask);
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void serve(const sigset_t& old_mask) {
    std::array<pollfd, max_listeners + max_clients> fds;
    std::array<client*, max_listeners + max_clients> owners;
    while (!stop_requested) {
        int64_t now = now_ms();
        int64_t due = run_timers(now);
        int n = 0;
        for (int i = 0; i < num_listeners; i++) {
            fds[n] = {listeners[i], POLLIN, 0};
            owners[n++] = nullptr;
        }
        for (client& c : clients) {
            if (c.fd < 0) continue;
            const char* data;
            short events = POLLIN;
            if (opts->read_rate > 0 && now < c.next_read) {
                events = 0;
                due = std::min(due, c.next_read);
            }
            if (sendable(c, now, data) > 0) events |= POLLOUT;
            fds[n] = {c.fd, events, 0};
            owners[n++] = &c;
        }
        int64_t wait = std::max<int64_t>(0, due - now);
        timespec ts{static_cast<time_t>(wait / 1000), static_cast<long>(wait % 1000) * 1000000};
        int r = ppoll(fds.data(), static_cast<nfds_t>(n), &ts, &old_mask);
        if (r < 0) continue; // a signal; the loop condition decides
        now = now_ms();
        for (int i = 0; i < n; i++) {
            if (!fds[i].revents) continue;
            if (!owners[i]) {
                accept_client(fds[i].fd, now);
                continue;
            }
            client& c = *owners[i];
            if (fds[i].revents & POLLOUT && c.fd >= 0) write_client(c, now);
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR) && c.fd >= 0 &&
                (opts->read_rate == 0 || now >= c.next_read ||
                 (fds[i].revents & (POLLHUP | POLLERR))))
                read_client(c, now);
        }
    }
}

} // namespace

int server_run(const node_options& options) {
    opts = &options;
    signal(SIGPIPE, SIG_IGN);
    if (options.mode == node_mode::replay) {
        replay_fd = open(options.replay_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (replay_fd < 0) {
            fprintf(stderr, "simnode: cannot read %s: %s\n", options.replay_path.c_str(),
                    strerror(errno));
            return 1;
        }
    }
    if (!options.record_path.empty()) {
        struct stat st;
        if (stat(options.record_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            record_per_client = true;
        } else {
            shared_record_fd = open_record_file(options.record_path);
            if (shared_record_fd < 0) return 1;
        }
    }
    sigset_t old_mask;
    catch_stop_signals(old_mask);
    int port = open_listeners();
    if (port == 0) return 1;
    printf("%d\n", port);
    fflush(stdout);
    serve(old_mask);
    for (client& c : clients)
        if (c.fd >= 0) drop_client(c);
    close_listeners();
    return 0;
}
