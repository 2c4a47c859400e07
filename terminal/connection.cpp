// The node connection: connect, login, the trace options command, sending and disconnecting.
#include "connection.h"

#include "client.h"
#include "colours.h"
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
constexpr int64_t PORT_WAIT_US = 2'000'000;
constexpr int TRACE_BYTES = 80; // both forms of the trace options command fit

// A link that died without a word (a NAT that forgot it, a node that lost
// power) is noticed: the first probe after a minute of silence, then one every
// 10 seconds, and the connection ends after 6 unanswered ones.
constexpr int KEEPALIVE_IDLE_S = 60;
constexpr int KEEPALIVE_INTERVAL_S = 10;
constexpr int KEEPALIVE_PROBES = 6;

// The send queue: a ring of SEND_QUEUE_BYTES, filled at the back and sent
// from the front.
char send_q[SEND_QUEUE_BYTES];
int send_q_head; // index of the oldest byte
int send_q_len;  // bytes waiting

// Microseconds on a clock that never steps, so that a change of the system
// time cannot stretch or cut the port-list wait.
int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Whether fd has bytes waiting at this moment.
bool readable_now(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Puts len bytes at the back of the queue; the caller has made sure they fit.
void queue_put(const char* data, int len) {
    int tail = (send_q_head + send_q_len) % SEND_QUEUE_BYTES;
    const int first = len < SEND_QUEUE_BYTES - tail ? len : SEND_QUEUE_BYTES - tail;
    memcpy(send_q + tail, data, static_cast<size_t>(first));
    memcpy(send_q, data + first, static_cast<size_t>(len - first));
    send_q_len += len;
}

// Sends from the front of the queue what the socket takes without waiting.
// MSG_NOSIGNAL keeps a write to a closed connection from raising SIGPIPE; a
// send cut short by a signal goes on. A connection that fails takes nothing
// more: what waits is dropped (the main loop's next read reports the close).
// Returns false on such a failure.
bool flush_queue() {
    while (send_q_len > 0 && sock >= 0) {
        const int run = send_q_len < SEND_QUEUE_BYTES - send_q_head
                            ? send_q_len
                            : SEND_QUEUE_BYTES - send_q_head;
        const ssize_t n =
            send(sock, send_q + send_q_head, static_cast<size_t>(run), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            send_queue_reset();
            return false;
        }
        send_q_head = (send_q_head + static_cast<int>(n)) % SEND_QUEUE_BYTES;
        send_q_len -= static_cast<int>(n);
    }
    if (send_q_len == 0) send_q_head = 0;
    return true;
}

// Queues bytes that bypass the session log (the login line, the trace options
// command) and sends what the socket takes; false when they do not fit.
bool queue_unlogged(const char* data, int len) {
    if (len <= 0 || !send_queue_fits(len)) return false;
    queue_put(data, len);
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

// Reads what the node sends right after the login until its port list has
// been taken in, the node goes quiet for the rest of 2 seconds, or it closes.
void port_list_wait() {
    const int64_t start = now_us();
    static char buf[4096];
    // What arrives is drawn once nothing more is waiting, and at least every
    // PANE_HOLD_US while a flood keeps coming.
    panes_hold();
    int64_t held_since = start;
    while (!ports_loaded) {
        if (wait_fd(sock, false, start + PORT_WAIT_US) <= 0) break;
        ssize_t n = recv(sock, buf, sizeof buf - 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the main loop's next read reports a close
        zav_process(buf, static_cast<int>(n));
        if (!readable_now(sock) || now_us() - held_since >= PANE_HOLD_US) {
            panes_flush();
            panes_hold();
            held_since = now_us();
        }
    }
    panes_flush();
}

} // namespace

int format_login_line(char* buf, size_t size, const host_entry& h) {
    // The fields are NUL-terminated within their widths; the bounds keep a
    // damaged entry from reading past them.
    int n = snprintf(buf, size, "%.*s\r%.*s\rZAVDorlink\r",
                     static_cast<int>(strnlen(h.username, sizeof h.username)), h.username,
                     static_cast<int>(strnlen(h.password, sizeof h.password)), h.password);
    return n >= 0 && static_cast<size_t>(n) < size ? n : -1;
}

int format_trace_options(char* buf, size_t size, bool connect_form) {
    // Each field goes out as the unsigned 32-bit value in lowercase hex, so -1 is ffffffff.
    auto u = [](int32_t v) { return static_cast<unsigned>(static_cast<uint32_t>(v)); };
    int n =
        snprintf(buf, size, "\\\\\\\\%x %x %x %x %x %x%s\r", u(port_mask), u(mon_tx), u(mon_com),
                 u(mon_nodes), u(mon_colour), u(mon_ui_only), connect_form ? " 0 1" : "");
    return n >= 0 && static_cast<size_t>(n) < size ? n : -1;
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
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    errno = 0;
    const int lookup = getaddrinfo(host, port, &hints, &res);
    if (lookup != 0 || !res) {
        if (res) freeaddrinfo(res);
        failure.lookup_error = lookup != 0 ? lookup : EAI_NONAME;
        failure.sys_error = errno;
        if (why) *why = failure;
        return -1;
    }
    // Only the first address is tried.
    int fd = socket(res->ai_family, res->ai_socktype, res->ai_protocol);
    if (fd < 0) {
        failure.sys_error = errno;
        freeaddrinfo(res);
        if (why) *why = failure;
        return -1;
    }
    const int64_t deadline = now_us() + CONNECT_LIMIT_S * int64_t{1'000'000};
    bool ok = set_nonblocking(fd, true);
    if (!ok) failure.sys_error = errno;
    if (ok) {
        // A connect that fails at once (a refusal the kernel knows straight
        // away) has already used up its error, and the socket would look
        // writable with no error pending: it must not count as connected.
        int r = connect(fd, res->ai_addr, res->ai_addrlen);
        if (r != 0 && errno != EINPROGRESS && errno != EINTR) {
            failure.sys_error = errno;
            ok = false;
        }
    }
    freeaddrinfo(res);
    if (ok) {
        const int r = wait_fd(fd, true, deadline);
        if (r == 0) failure.timed_out = true;
        if (r < 0) failure.sys_error = fd >= FD_SETSIZE ? EMFILE : errno;
        ok = r > 0;
    }
    if (ok) {
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        failure.sys_error = err;
        ok = err == 0;
    }
    if (ok) {
        ok = set_nonblocking(fd, false);
        if (!ok) failure.sys_error = errno;
    }
    if (!ok) {
        close(fd);
        if (why) *why = failure;
        return -1;
    }
    set_keepalive(fd);
    return fd;
}

void do_connect(int index) {
    if (index < 0 || index >= num_hosts) return;
    if (connected) tcp_disconnect();
    const host_entry& h = hosts[index];
    char line[256];
    snprintf(line, sizeof line, "Connecting to %s:%s...\n", h.host, h.port);
    out_notice(line, pair_attr(PAIR_YELLOW));

    connect_failure why{};
    sock = tcp_connect(h.host, h.port, &why);
    if (sock < 0) {
        sock = -1;
        snprintf(line, sizeof line, "Connection failed: %s.\n", connect_cause(why));
        out_notice(line, pair_attr(PAIR_RED));
        return;
    }
    current_host = index;
    connected = 1;
    connect_time = time(nullptr);
    reconnect_on_connect();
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

    port_list_wait();
    redraw_mark(REDRAW_STATUS);
}

int tcp_send(const char* data, int len) {
    return tcp_send_masked(data, len, data, len);
}

int tcp_send_masked(const char* data, int len, const char* logged, int logged_len) {
    if (len <= 0 || sock == -1 || !send_queue_fits(len)) return -1;
    if (logged_len > 0) log_write(logged, static_cast<size_t>(logged_len));
    queue_put(data, len);
    return flush_queue() ? len : -1;
}

bool send_queue_fits(int len) {
    return len >= 0 && len <= SEND_QUEUE_BYTES - send_q_len;
}

int send_queue_length() {
    return send_q_len;
}

void send_queue_flush() {
    (void)flush_queue();
}

void send_queue_reset() {
    send_q_head = 0;
    send_q_len = 0;
}

void send_trace_options() {
    if (sock == -1) return;
    char trace[TRACE_BYTES];
    int n = format_trace_options(trace, sizeof trace, false);
    if (n > 0 && !queue_unlogged(trace, n)) out_notice(SEND_QUEUE_FULL, pair_attr(PAIR_RED));
}

void connection_reset() {
    if (sock >= 0) close(sock);
    sock = -1;
    send_queue_reset();
    connected = 0;
    connect_time = 0;
}

void tcp_disconnect() {
    connection_reset(); // what the node never took goes with the connection
    stream_split_reset();
    ports_reset();
    redraw_mark(REDRAW_STATUS);
}
