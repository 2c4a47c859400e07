// The node connection: connect, login, the trace options command, sending and disconnecting.
#include "connection.h"

#include "client.h"
#include "colours.h"
#include "node_commands.h"
#include "panes.h"
#include "ports.h"
#include "program_end.h"
#include "reconnect.h"
#include "redraw.h"
#include "session_log.h"
#include "stream_split.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

int sock = -1;
int connected = 0;
time_t connect_time = 0;

namespace {

constexpr int CONNECT_LIMIT_S = 5;
constexpr int TRACE_BYTES = 80; // both forms of the trace options command fit

// A link that died without a word (a NAT that forgot it, a node that lost
// power) is noticed: the first probe after a minute of silence, then one every
// 10 seconds, and the connection ends after 6 unanswered ones.
constexpr int KEEPALIVE_IDLE_S = 60;
constexpr int KEEPALIVE_INTERVAL_S = 10;
constexpr int KEEPALIVE_PROBES = 6;

// A connect under way: its socket (not yet `sock`), the entry it was started
// for with a copy of its fields (the login goes to that host, whatever the
// host editor does meanwhile), and the moment it gives up.
struct pending_connect {
    int fd = -1;
    int index = -1;
    host_entry host{};
    int64_t deadline_us = 0;
};

// This module's own state; own = {} puts it back as at start, once the
// waiting connect's socket is closed.
struct own_state {
    pending_connect pending;
    send_queue out_queue; // the bytes waiting for the node
};
own_state own;

// Microseconds on a clock that never steps, so that a change of the system
// time cannot stretch or cut the port-list wait.
int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Sends from the front of the queue what the socket takes without waiting.
// Returns false when the connection failed (what waited is dropped; the main
// loop's next read reports the close).
bool flush_queue() {
    if (sock < 0) return true;
    return send_queue_flush(own.out_queue, sock) != flush_outcome::failed;
}

// Queues bytes that bypass the session log (the login line, the trace options
// command) and sends what the socket takes; false when they do not fit.
bool queue_unlogged(const char* data, int len) {
    if (len <= 0 ||
        !send_queue_put(own.out_queue, std::string_view(data, static_cast<size_t>(len))))
        return false;
    flush_queue();
    return true;
}

void set_keepalive(int fd) {
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &KEEPALIVE_IDLE_S, sizeof KEEPALIVE_IDLE_S);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &KEEPALIVE_INTERVAL_S, sizeof KEEPALIVE_INTERVAL_S);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &KEEPALIVE_PROBES, sizeof KEEPALIVE_PROBES);
}

// Waits up to the deadline (on now_us) for fd to become writable (for_write)
// or readable; a signal does not end the wait early, but one that asks the
// program to end ends it. Returns select's result:
// 1 ready, 0 timed out, -1 failed.
int wait_fd(int fd, bool for_write, int64_t deadline_us) {
    if (fd >= FD_SETSIZE) return -1;
    for (;;) {
        end_if_asked(); // a signal to end does not wait for the connect
        int64_t left = deadline_us - now_us();
        if (left <= 0) return 0;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{static_cast<time_t>(left / 1'000'000),
                   static_cast<suseconds_t>(left % 1'000'000)};
        int r =
            select(fd + 1, for_write ? nullptr : &set, for_write ? &set : nullptr, nullptr, &tv);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

bool set_nonblocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

void report_failure(const connect_failure& why) {
    char line[160];
    snprintf(line, sizeof line, "Connection failed: %s.\n", connect_cause(why));
    out_notice(line, pair_attr(PAIR_RED));
}

// Resolves host and port and starts a connect without waiting for it: the
// socket is non-blocking and its answer comes later. -1 (with the reason in
// why) when it failed at once.
int connect_start(const char* host, const char* port, connect_failure& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    errno = 0;
    const int lookup = getaddrinfo(host, port, &hints, &res);
    if (lookup != 0 || !res) {
        if (res) freeaddrinfo(res);
        why.lookup_error = lookup != 0 ? lookup : EAI_NONAME;
        why.sys_error = errno;
        return -1;
    }
    // Only the first address is tried.
    int fd = socket(res->ai_family, res->ai_socktype, res->ai_protocol);
    if (fd < 0) {
        why.sys_error = errno;
        freeaddrinfo(res);
        return -1;
    }
    bool ok = fd < FD_SETSIZE; // the main loop waits on it with select
    if (!ok) why.sys_error = EMFILE;
    if (ok) {
        ok = set_nonblocking(fd, true);
        if (!ok) why.sys_error = errno;
    }
    if (ok) {
        // A connect that fails at once (a refusal the kernel knows straight
        // away) has already used up its error, and the socket would look
        // writable with no error pending: it must not count as connected.
        int r = connect(fd, res->ai_addr, res->ai_addrlen);
        if (r != 0 && errno != EINPROGRESS && errno != EINTR) {
            why.sys_error = errno;
            ok = false;
        }
    }
    freeaddrinfo(res);
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

// A started connect whose socket has become writable: whether it holds a
// connection, which is then blocking with TCP keep-alive on.
bool connect_finish(int fd, connect_failure& why) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    why.sys_error = err;
    if (err != 0) return false;
    if (!set_nonblocking(fd, false)) {
        why.sys_error = errno;
        return false;
    }
    set_keepalive(fd);
    return true;
}

// The entry a connection to `h`, started for entry `index`, belongs to now:
// the host editor may have moved or removed entries while it waited.
int entry_of(int index, const host_entry& h) {
    auto same = [&h](const host_entry& e) {
        return strncmp(e.host, h.host, sizeof h.host) == 0 &&
               strncmp(e.port, h.port, sizeof h.port) == 0;
    };
    if (index >= 0 && index < num_hosts && same(hosts[index])) return index;
    for (int i = 0; i < num_hosts; i++)
        if (same(hosts[i])) return i;
    return index < num_hosts ? index : -1;
}

// The connection is up: logs in with the host it was made for and switches
// the monitor feed on. What the node sends then (its port list first, as a
// rule) is taken in by the main loop, which goes on reading keys meanwhile.
void logged_in(int fd, int index, const host_entry& h) {
    sock = fd;
    current_host = entry_of(index, h);
    connected = 1;
    connect_time = time(nullptr);
    reconnect_on_connect();
    char line[256];
    char label[128];
    format_host_label(label, sizeof label, h);
    snprintf(line, sizeof line, "Connected to %s\n", label);
    out_notice(line, pair_attr(PAIR_GREEN, true));

    // The login line carries the password and goes straight to the socket,
    // never through tcp_send and so never into the session log.
    if (h.username[0]) {
        char login[200];
        int n = format_login_line(login, sizeof login, h);
        if (n > 0) (void)queue_unlogged(login, n); // the queue is empty: it fits
        snprintf(line, sizeof line, "[Auto-login: %s]\n", h.username);
        out_notice(line, pair_attr(PAIR_YELLOW));
    } else {
        out_notice("[No credentials - manual login required]\n", pair_attr(PAIR_YELLOW));
    }

    char trace[TRACE_BYTES];
    int n = format_trace_options(trace, sizeof trace, true);
    if (n > 0) (void)queue_unlogged(trace, n);
    redraw_mark(REDRAW_STATUS);
}

} // namespace

int format_login_line(char* buf, size_t size, const host_entry& h) {
    // The fields are NUL-terminated within their widths; the bounds keep a
    // damaged entry from reading past them.
    return login_line(buf, size,
                      std::string_view(h.username, strnlen(h.username, sizeof h.username)),
                      std::string_view(h.password, strnlen(h.password, sizeof h.password)));
}

int format_trace_options(char* buf, size_t size, bool connect_form) {
    const trace_values v{port_mask, mon_tx, mon_com, mon_nodes, mon_colour, mon_ui_only};
    return trace_options_command(buf, size, v, connect_form);
}

const char* connect_cause(const connect_failure& why) {
    switch (why.lookup_error) {
    case 0: break;
    case EAI_NONAME:
    case EAI_SERVICE:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return "unknown host or service";
    case EAI_SYSTEM: return why.sys_error ? strerror(why.sys_error) : "name lookup failed";
    default: return gai_strerror(why.lookup_error);
    }
    if (why.timed_out) return "no answer within 5 s";
    if (why.sys_error == ECONNREFUSED) return "connection refused";
    return why.sys_error ? strerror(why.sys_error) : "unknown error";
}

int format_host_label(char* buf, size_t size, const host_entry& h) {
    const int path_len = static_cast<int>(strnlen(h.path, sizeof h.path));
    const int host_len = static_cast<int>(strnlen(h.host, sizeof h.host));
    const int port_len = static_cast<int>(strnlen(h.port, sizeof h.port));
    int n;
    if (path_len > 0)
        n = snprintf(buf, size, "%.*s", path_len, h.path);
    else if (memchr(h.host, ':', static_cast<size_t>(host_len))) // an IPv6 address
        n = snprintf(buf, size, "[%.*s]:%.*s", host_len, h.host, port_len, h.port);
    else
        n = snprintf(buf, size, "%.*s:%.*s", host_len, h.host, port_len, h.port);
    if (n < 0 || size == 0) return 0;
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int tcp_connect(const char* host, const char* port, connect_failure* why) {
    connect_failure failure{};
    int fd = connect_start(host, port, failure);
    bool ok = fd >= 0;
    if (ok) {
        // The lookup is not under the time limit; the connect is.
        const int r = wait_fd(fd, true, now_us() + CONNECT_LIMIT_S * int64_t{1'000'000});
        if (r == 0) failure.timed_out = true;
        if (r < 0) failure.sys_error = errno;
        ok = r > 0 && connect_finish(fd, failure);
        if (!ok) close(fd);
    }
    if (!ok) {
        if (why) *why = failure;
        return -1;
    }
    return fd;
}

void do_connect(int index) {
    if (index < 0 || index >= num_hosts) return;
    if (connected) tcp_disconnect();
    // A new connect takes the place of one that still waits.
    (void)connect_cancel();
    const host_entry& h = hosts[index];
    char line[256];
    snprintf(line, sizeof line, "Connecting to %s:%s...\n", h.host, h.port);
    out_notice(line, pair_attr(PAIR_YELLOW));

    connect_failure why{};
    const int fd = connect_start(h.host, h.port, why);
    if (fd < 0) {
        report_failure(why);
        reconnect_on_connect_failed();
        return;
    }
    own.pending = {fd, index, h, now_us() + CONNECT_LIMIT_S * int64_t{1'000'000}};
    // A loopback node may have answered already.
    connect_check();
}

bool connect_waiting() {
    return own.pending.fd >= 0;
}

int connect_wait_entry() {
    return own.pending.fd >= 0 ? own.pending.index : -1;
}

void connect_entry_removed(int i) {
    if (own.pending.fd >= 0 && own.pending.index > i) own.pending.index--;
}

int connect_wait_fd() {
    return own.pending.fd;
}

int64_t connect_wait_left_us() {
    if (own.pending.fd < 0) return -1;
    const int64_t left = own.pending.deadline_us - now_us();
    return left > 0 ? left : 0;
}

void connect_check() {
    if (own.pending.fd < 0) return;
    pollfd p{own.pending.fd, POLLOUT, 0};
    int r = poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) return; // looked at again on the next pass
    if (r == 0 && now_us() < own.pending.deadline_us) return;
    const pending_connect done = own.pending;
    own.pending = pending_connect{};
    connect_failure why{};
    bool ok = false;
    if (r > 0)
        ok = connect_finish(done.fd, why);
    else if (r == 0)
        why.timed_out = true;
    else
        why.sys_error = errno;
    if (!ok) {
        close(done.fd);
        report_failure(why);
        reconnect_on_connect_failed();
        return;
    }
    logged_in(done.fd, done.index, done.host);
}

bool connect_cancel() {
    if (own.pending.fd < 0) return false;
    close(own.pending.fd);
    own.pending = pending_connect{};
    return true;
}

int tcp_send(const char* data, int len) {
    return tcp_send_masked(data, len, data, len);
}

int tcp_send_masked(const char* data, int len, const char* logged, int logged_len) {
    if (len <= 0 || sock == -1 || !send_queue_fits(len)) return -1;
    if (logged_len > 0) log_write(logged, static_cast<size_t>(logged_len));
    (void)send_queue_put(own.out_queue,
                         std::string_view(data, static_cast<size_t>(len))); // it fits
    return flush_queue() ? len : -1;
}

bool send_queue_fits(int len) {
    return len >= 0 && send_queue_fits(own.out_queue, static_cast<size_t>(len));
}

int send_queue_length() {
    return static_cast<int>(send_queue_length(own.out_queue));
}

void send_queue_flush() {
    (void)flush_queue();
}

void send_queue_reset() {
    send_queue_clear(own.out_queue);
}

void send_trace_options() {
    if (sock == -1) return;
    char trace[TRACE_BYTES];
    int n = format_trace_options(trace, sizeof trace, false);
    if (n > 0 && !queue_unlogged(trace, n)) out_notice(SEND_QUEUE_FULL, pair_attr(PAIR_RED));
}

void connection_reset() {
    // The sockets are closed before they are forgotten.
    (void)connect_cancel();
    if (sock >= 0) close(sock);
    sock = -1;
    own = {}; // no connect waits, and nothing is queued
    connected = 0;
    connect_time = 0;
}

void tcp_disconnect() {
    connection_reset(); // what the node never took goes with the connection
    stream_split_reset();
    ports_reset();
    redraw_mark(REDRAW_STATUS);
}
