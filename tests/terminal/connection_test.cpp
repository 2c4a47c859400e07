// The node connection without a terminal: message formats, connecting to
// loopback listeners of the test's own, the lines reported to the output pane,
// a connect that waits for the node, sending and disconnecting.
#include "../support/terminal_state.h"
#include "client.h"
#include "colours.h"
#include "connection.h"
#include "host_editor.h"
#include "input.h"
#include "main_loop.h"
#include "panes.h"
#include "ports.h"
#include "session_log.h"
#include "stream_split.h"

#include "../support/loopback.h"
#include "host_table.h"
#include "pane_rings.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

namespace {

// The options line a connection with untouched settings must send. Each pair of backslashes in the
// literal is one on the wire, so the line starts with four. After the hex mask come the five other
// settings, and the closing "0 1" is what the connect form adds to the plain form.
const std::string kDefaultConnectForm = "\\\\\\\\ffff 1 1 0 1 1 0 1\r";

// Reads the steady clock, so a change of the system time during a test cannot stretch or shorten a
// measured wait.
double seconds_since(steady::time_point t0) {
    return std::chrono::duration<double>(steady::now() - t0).count();
}

using loopback::listener;
using loopback::refusing_port;

// A node of the test's own on a thread: accepts one connection, sends
// `greeting` at once, and records everything it receives until the client
// closes (or `close_after_bytes` bytes have come, when it closes itself).
struct fake_node {
    // Tests read the port from here to fill the host table. The listening socket exists before the
    // thread does, so a client may connect before run() has reached accept().
    listener lst;
    std::string greeting;
    // Zero means the node never hangs up by itself and reads until the client closes or ten
    // seconds have passed.
    size_t close_after_bytes = 0;
    // The thread appends to this without a lock, so a test may read it only after join() has
    // returned.
    std::string received;
    // Set when recv() returns zero or an error, so a reset counts as a close too. It stays false
    // when the node hangs up first because of `close_after_bytes`, or when its time runs out.
    std::atomic<bool> saw_eof{false};
    std::thread th;

    void start() {
        th = std::thread([this] { run(); });
    }
    // The joinable() test lets a test join early to read the results, and the destructor then call
    // this again without an error.
    void join() {
        if (th.joinable()) th.join();
    }
    // Destroying a std::thread that is still joinable ends the program, and run() uses the members
    // of this object. Joining here keeps them alive until the thread is done, also when a failed
    // assertion leaves the test early.
    ~fake_node() { join(); }

    // Every wait in here has a limit: ten seconds for a client and about ten for its data. A test
    // that goes wrong therefore fails instead of hanging in join().
    void run() {
        pollfd p{lst.fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return;
        int c = accept(lst.fd, nullptr, nullptr);
        if (c < 0) return;
        // Goes out before anything is read, so the client can find the greeting waiting right
        // after it connects. MSG_NOSIGNAL keeps a client that has already gone from raising
        // SIGPIPE in the test program.
        if (!greeting.empty()) send(c, greeting.data(), greeting.size(), MSG_NOSIGNAL);
        const auto t0 = steady::now();
        char buf[4096];
        while (seconds_since(t0) < 10) {
            pollfd q{c, POLLIN, 0};
            // Waiting in slices of 100 ms brings the loop back to its deadline even when the
            // client sends nothing.
            if (poll(&q, 1, 100) != 1) continue;
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) {
                saw_eof = true;
                break;
            }
            received.append(buf, static_cast<size_t>(n));
            // Leaves without setting `saw_eof`, because here it is the node that ends the
            // connection. The count is checked after a whole recv(), so more than the wanted bytes
            // may have been recorded.
            if (close_after_bytes && received.size() >= close_after_bytes) break;
        }
        close(c);
    }
};

// Holds the text as a string of its own, so a list of these stays valid when the pane's ring
// changes afterwards.
struct pane_line {
    std::string text;
    attr_t attr;
};

// The complete lines of the output pane, oldest first.
std::vector<pane_line> out_lines() {
    std::vector<pane_line> v;
    for (int i = 0; i < out_sbuf_count; i++) {
        const pane_text l = out_ring_line(i);
        v.push_back({line_text(l), l.attr});
    }
    return v;
}

// Compares both text and attribute of the whole pane, so an extra line fails as surely as a
// missing one. The size assertion returns from this helper only, before an index could run past
// the shorter list; the calling test carries on.
void expect_lines(const std::vector<pane_line>& expect) {
    std::vector<pane_line> got = out_lines();
    ASSERT_EQ(got.size(), expect.size());
    for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].text, expect[i].text);
        EXPECT_EQ(got[i].attr, expect[i].attr);
    }
}

// Lets the connect that waits come to its end, as the main loop does: waits
// for its socket to become writable or its time to run out (bounded).
void finish_connect() {
    const auto t0 = steady::now();
    while (connect_waiting() && seconds_since(t0) < 30) {
        pollfd p{connect_wait_fd(), POLLOUT, 0};
        poll(&p, 1, static_cast<int>(connect_wait_left_us() / 1000) + 1);
        connect_check();
    }
}

// Takes in what the node sends, as the main loop does, until its port list
// has come (bounded); whether it did.
bool take_port_list() {
    const auto t0 = steady::now();
    char buf[4096];
    while (!ports_loaded && sock >= 0 && seconds_since(t0) < 10) {
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, 100) != 1) continue;
        const ssize_t n = recv(sock, buf, sizeof buf, 0);
        if (n <= 0) break;
        zav_process(buf, static_cast<int>(n));
    }
    return ports_loaded != 0;
}

// If fcntl() fails it returns -1, which has every bit set, so a bad descriptor is reported as not
// blocking and fails the expectation.
bool is_blocking(int fd) {
    return (fcntl(fd, F_GETFL, 0) & O_NONBLOCK) == 0;
}

// Every test starts from the state of a freshly started client, also when
// the tests run one after another in one process.
using fresh_client = terminal_state_test;

} // namespace

using MessageFormat = fresh_client;
using TcpConnect = fresh_client;
using DoConnect = fresh_client;
using TcpSend = fresh_client;
using TcpDisconnect = fresh_client;
using SessionLog = fresh_client;

// The bytes themselves are tested with the shared formatter; here, that
// dorlink hands it the host's fields and its monitor settings in their order.
TEST_F(MessageFormat, LoginLineTakesTheHostsFieldsAndTraceOptionsTheMonitorSettings) {
    host_entry h{};
    memset(h.username, 'u', 79);
    memset(h.password, 'p', 79);
    char buf[172];
    EXPECT_EQ(format_login_line(buf, sizeof buf, h), 171);
    EXPECT_EQ(std::string(buf, 171),
              std::string(79, 'u') + "\r" + std::string(79, 'p') + "\rZAVDorlink\r");
    EXPECT_EQ(format_login_line(buf, 171, h), -1) << "a line that does not fit is not cut";

    port_mask = 0x00ab00cd;
    mon_tx = 16;
    mon_com = 255;
    mon_nodes = 2;
    mon_colour = 10;
    mon_ui_only = 0x7fffffff;
    char trace[80];
    int n = format_trace_options(trace, sizeof trace, false);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(trace, static_cast<size_t>(n)), "\\\\\\\\ab00cd 10 ff 2 a 7fffffff\r");
    n = format_trace_options(trace, sizeof trace, true);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(trace, static_cast<size_t>(n)),
              "\\\\\\\\ab00cd 10 ff 2 a 7fffffff 0 1\r");
}

// The connection attempt has a time limit, but the socket handed back must be in blocking mode.
// Both address families are tried, and only IPv6 may be missing on the machine.
TEST_F(TcpConnect, ConnectsToLoopbackAndReturnsABlockingSocket) {
    for (int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "127.0.0.1" : "::1");
        listener lst(8, family);
        if (lst.fd < 0) {
            ASSERT_EQ(family, AF_INET6) << "no IPv4 loopback listener";
            continue; // no IPv6 on this machine
        }
        int fd = tcp_connect(family == AF_INET ? "127.0.0.1" : "::1", lst.port.c_str());
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(is_blocking(fd));
        // SO_ERROR gives the error still pending on the socket; zero shows that the connection was
        // really made and not merely begun.
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        EXPECT_EQ(err, 0);
        close(fd);
    }
}

// Both failures must come back as -1 with a cause filled in, and neither may be taken for the time
// limit.
TEST_F(TcpConnect, RefusedPortAndUnknownServiceFailAtOnceAndSayWhy) {
    refusing_port refused;
    struct Case {
        const char* name;
        const char* host;
        std::string port;
        const char* cause;
    };
    // A name that does not resolve is never looked up: 127.0.0.1 with a
    // port that names no service fails in the lookup all the same.
    const Case cases[] = {
        {"refused", "127.0.0.1", refused.port, "connection refused"},
        {"service that does not exist", "127.0.0.1", "nosuchservice", "unknown host or service"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t0 = steady::now();
        connect_failure why{};
        EXPECT_EQ(tcp_connect(c.host, c.port.c_str(), &why), -1);
        // Four seconds is below the five-second limit, so an attempt that ran into that limit
        // could not pass, while a slow machine still has plenty of time.
        EXPECT_LT(seconds_since(t0), 4.0) << "a refusal does not wait for the time limit";
        EXPECT_STREQ(connect_cause(why), c.cause);
        EXPECT_FALSE(why.timed_out);
    }
}

TEST_F(TcpConnect, GivesUpAfterFiveSecondsOnAFullAcceptQueue) {
    // Further connection attempts to a full accept queue get no answer; the
    // listener proves that on this kernel before the attempt is timed.
    loopback::full_queue_listener full;
    ASSERT_GE(full.lst.fd, 0);
    if (!full.stalled())
        GTEST_SKIP() << "this kernel answers connections beyond a full accept queue";
    const auto t0 = steady::now();
    connect_failure why{};
    EXPECT_EQ(tcp_connect("127.0.0.1", full.port().c_str(), &why), -1);
    const double took = seconds_since(t0);
    // A little under five seconds allows for rounding in the timers. The upper bound is wide
    // because a loaded machine may wake the test late.
    EXPECT_GE(took, 4.9);
    EXPECT_LT(took, 30.0);
    EXPECT_TRUE(why.timed_out);
    EXPECT_STREQ(connect_cause(why), "no answer within 5 s");
}

// With these values a silent peer on an idle connection is given up after about two minutes: 60
// seconds until the first probe, then six probes 10 seconds apart.
TEST_F(TcpConnect, TurnsTcpKeepAliveOnForADeadLinkToBeNoticed) {
    for (int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "127.0.0.1" : "::1");
        listener lst(8, family);
        if (lst.fd < 0) {
            ASSERT_EQ(family, AF_INET6) << "no IPv4 loopback listener";
            continue;
        }
        int fd = tcp_connect(family == AF_INET ? "127.0.0.1" : "::1", lst.port.c_str());
        ASSERT_GE(fd, 0);
        struct Option {
            int level, name, expect;
            const char* what;
        };
        const Option options[] = {
            {SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE"},
            {IPPROTO_TCP, TCP_KEEPIDLE, 60, "TCP_KEEPIDLE"},
            {IPPROTO_TCP, TCP_KEEPINTVL, 10, "TCP_KEEPINTVL"},
            {IPPROTO_TCP, TCP_KEEPCNT, 6, "TCP_KEEPCNT"},
        };
        for (const Option& o : options) {
            // Starts at a value that no option is expected to have, so an untouched variable
            // cannot pass for a correct answer.
            int value = -1;
            socklen_t len = sizeof value;
            ASSERT_EQ(getsockopt(fd, o.level, o.name, &value, &len), 0) << o.what;
            EXPECT_EQ(value, o.expect) << o.what;
        }
        close(fd);
    }
}

// Entry 0 is the only one set, so 1 is the first index past the end and -1 the one before the
// start. None of them may print, not even the "Connecting" line.
TEST_F(DoConnect, IndexOutOfRangeDoesNothing) {
    // Entry 0 points at a port that really listens, so a wrong index that fell back to it would
    // connect and show up in `connected`.
    listener lst;
    set_host(0, "127.0.0.1", lst.port, "u", "p", "Node");
    for (int index : {-1, 1, 4}) {
        do_connect(index);
        EXPECT_EQ(out_sbuf_count, 0);
        EXPECT_EQ(out_part_len, 0);
        EXPECT_EQ(connected, 0);
    }
}

TEST_F(DoConnect, FailureShowsConnectingThenConnectionFailedWithItsCauseAndStaysDisconnected) {
    refusing_port refused;
    set_host(0, "127.0.0.1", refused.port, "u", "p", "Node");
    set_host(1, "127.0.0.1", "nosuchservice", "u", "p", "Nowhere");
    const char* causes[] = {"connection refused", "unknown host or service"};
    current_host = 0;
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        out_sbuf_count = 0;
        do_connect(index);
        finish_connect();
        expect_lines({
            {"Connecting to 127.0.0.1:" + std::string(hosts[index].port) + "...",
             pair_attr(PAIR_YELLOW)},
            {"Connection failed: " + std::string(causes[index]) + ".", pair_attr(PAIR_RED)},
        });
        EXPECT_EQ(sock, -1);
        EXPECT_EQ(connected, 0);
        EXPECT_EQ(connect_time, 0);
        EXPECT_EQ(current_host, 0) << "a failed attempt keeps the old current host";
    }
}

// The cause is chosen from three fields: the lookup's error code, the system's errno and the time
// limit flag. Refusal, time limit and unknown names have wordings of their own; the rest use the
// system's text.
TEST(ConnectCause, ShortTextForEachKindOfFailure) {
    struct Case {
        const char* name;
        connect_failure why;
        std::string expect;
    };
    // EAI_SYSTEM means that the real reason is in errno, so that case must show the text for
    // EMFILE and not the lookup's general one.
    const Case cases[] = {
        {"refused", {0, ECONNREFUSED, false}, "connection refused"},
        {"time limit", {0, 0, true}, "no answer within 5 s"},
        {"unknown host", {EAI_NONAME, 0, false}, "unknown host or service"},
        {"unknown service", {EAI_SERVICE, 0, false}, "unknown host or service"},
        {"name server down", {EAI_AGAIN, 0, false}, gai_strerror(EAI_AGAIN)},
        {"lookup failed in the system", {EAI_SYSTEM, EMFILE, false}, strerror(EMFILE)},
        {"unreachable network", {0, ENETUNREACH, false}, strerror(ENETUNREACH)},
        {"no route to the host", {0, EHOSTUNREACH, false}, strerror(EHOSTUNREACH)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(connect_cause(c.why)), c.expect);
    }
}

// A name wins over the address. Without one the label is host and port, with brackets around a
// host that contains colons, since the colon before the port could not be told apart otherwise.
TEST(HostLabel, TheNameOrHostAndPortWithIPv6InBrackets) {
    struct Case {
        const char* host;
        const char* port;
        const char* path;
        const char* expect;
    };
    const Case cases[] = {
        {"node.example", "23", "Home Node", "Home Node"},
        {"node.example", "23", "", "node.example:23"},
        {"127.0.0.1", "8011", "", "127.0.0.1:8011"},
        {"::1", "8011", "", "[::1]:8011"},
        {"fe80::1%lo", "telnet", "", "[fe80::1%lo]:telnet"},
        {"", "", "", ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        host_entry h{};
        snprintf(h.host, sizeof h.host, "%s", c.host);
        snprintf(h.port, sizeof h.port, "%s", c.port);
        snprintf(h.path, sizeof h.path, "%s", c.path);
        char buf[128];
        EXPECT_EQ(format_host_label(buf, sizeof buf, h), static_cast<int>(strlen(c.expect)));
        EXPECT_STREQ(buf, c.expect);
    }
    // Fields at their widths, without their NULs, stay within them.
    host_entry full;
    // Fills the whole entry so that no field has a terminator, which makes any reading past a
    // field's end show up as a longer label. Clearing the first byte of `path` then selects the
    // host and port form.
    memset(&full, 'x', sizeof full);
    full.path[0] = '\0';
    char buf[128];
    // The 100 bytes of the host field, a colon and the 10 bytes of the port field, 111 in all.
    EXPECT_EQ(format_host_label(buf, sizeof buf, full), 100 + 1 + 10);
    // With too little room the label is cut, and the result is the length really written: seven
    // characters and a NUL, not the 111 that snprintf() would report.
    char small[8];
    EXPECT_EQ(format_host_label(small, sizeof small, full), 7);
    EXPECT_STREQ(small, "xxxxxxx");
}

TEST_F(DoConnect, LogsInSendsTheConnectTimeCommandAndReportsEachStep) {
    fake_node node;
    node.greeting = "\xff\xff"
                    "1|1 VHF\r"; // the port list ends the wait at once
    node.start();
    set_host(0, "127.0.0.1", "1", "x", "x", "Other");
    set_host(1, "127.0.0.1", node.lst.port, "Q8ABC", "secret", "Home Node");
    const time_t before = time(nullptr);
    do_connect(1);
    finish_connect();
    EXPECT_EQ(connected, 1);
    EXPECT_GE(sock, 0);
    EXPECT_EQ(current_host, 1);
    EXPECT_GE(connect_time, before);
    EXPECT_LE(connect_time, time(nullptr));
    expect_lines({
        {"Connecting to 127.0.0.1:" + node.lst.port + "...", pair_attr(PAIR_YELLOW)},
        {"Connected to Home Node", pair_attr(PAIR_GREEN, true)},
        {"[Auto-login: Q8ABC]", pair_attr(PAIR_YELLOW)},
    });
    // Closing with the port list still unread would reset the connection,
    // and the node could lose the command it had not read yet.
    ASSERT_TRUE(take_port_list());
    tcp_disconnect();
    node.join();
    EXPECT_TRUE(node.saw_eof);
    EXPECT_EQ(node.received, "Q8ABC\rsecret\rZAVDorlink\r" + kDefaultConnectForm);
}

TEST_F(DoConnect, EmptyUserNameSendsNoLoginLineButStillTheCommand) {
    fake_node node;
    node.greeting = "\xff\xff"
                    "0|";
    node.start();
    set_host(0, "127.0.0.1", node.lst.port, "", "ignored", "");
    do_connect(0);
    finish_connect();
    expect_lines({
        {"Connecting to 127.0.0.1:" + node.lst.port + "...", pair_attr(PAIR_YELLOW)},
        {"Connected to 127.0.0.1:" + node.lst.port, pair_attr(PAIR_GREEN, true)},
        {"[No credentials - manual login required]", pair_attr(PAIR_YELLOW)},
    });
    ASSERT_TRUE(take_port_list());
    tcp_disconnect();
    node.join();
    EXPECT_EQ(node.received, kDefaultConnectForm);
}

// The keys are never held for the node's port list: do_connect returns once
// the login and the command are on their way, and what the node sends is the
// main loop's to take in (here the test's), port list and all.
TEST_F(DoConnect, ReturnsWithoutWaitingForThePortListWhichComesThroughTheMainLoop) {
    fake_node node;
    node.greeting = "Welcome to the node\r\xff\xff"
                    "2|1 VHF Packet|2 HF";
    node.start();
    set_host(0, "127.0.0.1", node.lst.port, "u", "p", "N");
    do_connect(0);
    finish_connect();
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(ports_loaded, 0) << "nothing of the node's is read inside the connect";
    EXPECT_EQ(out_sbuf_count, 3) << "nothing but the three connect lines";
    ASSERT_TRUE(take_port_list());
    EXPECT_STREQ(port_names[0], "VHF Packet");
    EXPECT_STREQ(port_names[1], "HF");
    std::vector<pane_line> got = out_lines();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].text, "Welcome to the node");
    EXPECT_EQ(got[3].attr, pair_attr(PAIR_WHITE));
    tcp_disconnect();
}

// A node that does not answer (its accept queue is full): do_connect returns
// at once with the connect waiting, and the wait ends after its 5 seconds
// with the failure and its cause.
TEST_F(DoConnect, ANodeThatDoesNotAnswerLeavesTheConnectWaitingUntilItsTimeLimit) {
    loopback::full_queue_listener full;
    ASSERT_GE(full.lst.fd, 0);
    if (!full.stalled())
        GTEST_SKIP() << "this kernel answers connections beyond a full accept queue";
    set_host(0, "127.0.0.1", full.port(), "u", "p", "N");
    do_connect(0);
    EXPECT_TRUE(connect_waiting());
    EXPECT_GE(connect_wait_fd(), 0);
    EXPECT_GT(connect_wait_left_us(), 0);
    EXPECT_LE(connect_wait_left_us(), 5'000'000);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(sock, -1);
    EXPECT_EQ(out_sbuf_count, 1) << "only the Connecting line so far";
    finish_connect();
    EXPECT_FALSE(connect_waiting());
    EXPECT_EQ(connect_wait_fd(), -1);
    EXPECT_EQ(connect_wait_left_us(), -1);
    expect_lines({
        {"Connecting to 127.0.0.1:" + full.port() + "...", pair_attr(PAIR_YELLOW)},
        {"Connection failed: no answer within 5 s.", pair_attr(PAIR_RED)},
    });
    EXPECT_EQ(connected, 0);
}

// A connect that waits is given up for a new one, which logs in to its own
// host; cancelling says nothing and leaves nothing open.
TEST_F(DoConnect, ANewConnectOrACancelGivesUpTheOneThatWaits) {
    loopback::full_queue_listener full;
    ASSERT_GE(full.lst.fd, 0);
    if (!full.stalled())
        GTEST_SKIP() << "this kernel answers connections beyond a full accept queue";
    fake_node node;
    node.start();
    set_host(0, "127.0.0.1", full.port(), "q0slow", "slowpw", "Slow");
    set_host(1, "127.0.0.1", node.lst.port, "N0CALL", "pw1", "Quick");
    do_connect(0);
    ASSERT_TRUE(connect_waiting());
    EXPECT_TRUE(connect_cancel());
    EXPECT_FALSE(connect_cancel()) << "nothing waits any more";
    EXPECT_EQ(out_sbuf_count, 1) << "a cancel says nothing";

    do_connect(0);
    ASSERT_TRUE(connect_waiting());
    do_connect(1);
    finish_connect();
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(current_host, 1);
    tcp_disconnect();
    node.join();
    EXPECT_EQ(node.received, "N0CALL\rpw1\rZAVDorlink\r" + kDefaultConnectForm);
}

// The login goes to the host the connect was started for, as its entry was
// then: an edit of the entry while the node has not answered changes nothing.
TEST_F(DoConnect, TheLoginIsTheEntryAsItWasWhenTheConnectStarted) {
    loopback::late_node late;
    if (!late.stalled())
        GTEST_SKIP() << "this kernel answers connections beyond a full accept queue";
    set_host(0, "127.0.0.1", late.port(), "Q0LATE", "before", "Late");
    do_connect(0);
    ASSERT_TRUE(connect_waiting());
    snprintf(hosts[0].password, sizeof hosts[0].password, "after");
    late.free_after(0ms);
    finish_connect();
    ASSERT_EQ(connected, 1) << "the queue freed well within the 5 s";
    EXPECT_EQ(current_host, 0);
    const auto t0 = steady::now();
    while (late.received().size() < 25 && seconds_since(t0) < 10) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(late.received().substr(0, 25), "Q0LATE\rbefore\rZAVDorlink\r");
    tcp_disconnect();
}

// The host editor while a connect waits: the waiting connect's own entry is
// not deleted (the session, once up, took the name of the entry that moved
// into its place, and a later reconnect went to that host), and deleting an
// entry before it moves the connect up with its entry (it was found by host
// and port, which an entry before it may share).
TEST_F(DoConnect, TheHostEditorKeepsAWaitingConnectOnItsOwnEntry) {
    loopback::late_node late;
    if (!late.stalled())
        GTEST_SKIP() << "this kernel answers connections beyond a full accept queue";
    set_host(0, "127.0.0.1", "9", "Q0FIRST", "", "First");
    set_host(1, "127.0.0.1", late.port(), "Q0COPY", "", "Copy");
    set_host(2, "127.0.0.1", late.port(), "Q0LATE", "pw", "Late");
    set_host(3, "127.0.0.1", "9", "Q0OTHER", "", "Other");
    do_connect(2);
    ASSERT_TRUE(connect_waiting());
    host_editor_state st;
    host_editor_begin(st);
    (void)host_editor_key(st, KEY_NPAGE);
    (void)host_editor_key(st, KEY_NPAGE); // Late
    (void)host_editor_key(st, 4);         // Ctrl+D
    EXPECT_TRUE(st.delete_refused_waiting);
    EXPECT_EQ(num_hosts, 4);
    EXPECT_STREQ(hosts[2].path, "Late");
    (void)host_editor_key(st, KEY_PPAGE);
    (void)host_editor_key(st, KEY_PPAGE); // First, before it
    (void)host_editor_key(st, 4);
    EXPECT_EQ(num_hosts, 3);
    EXPECT_EQ(connect_wait_entry(), 1);
    late.free_after(0ms);
    finish_connect();
    ASSERT_EQ(connected, 1) << "the queue freed well within the 5 s";
    ASSERT_GE(current_host, 0);
    EXPECT_STREQ(hosts[current_host].path, "Late");
    tcp_disconnect();
}

TEST_F(DoConnect, NodeClosingRightAfterTheLoginLeavesItsCloseToTheMainLoop) {
    fake_node node;
    node.close_after_bytes = 1; // hangs up as soon as the login arrives
    node.start();
    set_host(0, "127.0.0.1", node.lst.port, "u", "p", "N");
    do_connect(0);
    finish_connect();
    EXPECT_EQ(connected, 1) << "the main loop's next read reports the close";
    EXPECT_EQ(out_sbuf_count, 3);
    tcp_disconnect();
}

TEST_F(DoConnect, ConnectingWhileConnectedClosesTheOldConnectionAndResetsThePorts) {
    fake_node first;
    first.greeting = "\xff\xff"
                     "1|3 Named port";
    first.start();
    fake_node second; // names no port: the names left are the defaults
    second.greeting = "\xff\xff"
                      "0|";
    second.start();
    set_host(0, "127.0.0.1", first.lst.port, "u", "p", "First");
    set_host(1, "127.0.0.1", second.lst.port, "u", "p", "Second");
    do_connect(0);
    finish_connect();
    ASSERT_EQ(connected, 1);
    ASSERT_TRUE(take_port_list());
    ASSERT_STREQ(port_names[2], "Named port");
    ASSERT_NE(port_seen, 0u);
    const int old_sock = sock;

    out_sbuf_count = 0;
    do_connect(1);
    finish_connect();
    ASSERT_TRUE(take_port_list());
    first.join();
    EXPECT_TRUE(first.saw_eof) << "the old connection is closed";
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(current_host, 1);
    EXPECT_STREQ(port_names[2], "Port 3");
    EXPECT_EQ(port_seen, 0u);
    EXPECT_EQ(ports_loaded, 1) << "set afresh by the second node's port list";
    // The old connection goes silently: no Disconnected line.
    std::vector<pane_line> got = out_lines();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].text, "Connecting to 127.0.0.1:" + second.lst.port + "...");
    (void)old_sock;
    tcp_disconnect();
}

// The socket is the global `sock`, so the first call fails before one is set. Zero and negative
// lengths are refused with -1 as well, and nothing of them may appear in what the node received.
TEST_F(TcpSend, SendsTheBytesAndRefusesNothingToSendOrNoSocket) {
    EXPECT_EQ(tcp_send("abc", 3), -1) << "no socket";
    fake_node node;
    node.start();
    sock = tcp_connect("127.0.0.1", node.lst.port.c_str());
    ASSERT_GE(sock, 0);
    EXPECT_EQ(tcp_send("abc", 0), -1);
    EXPECT_EQ(tcp_send("abc", -1), -1);
    EXPECT_EQ(tcp_send("abc", 3), 3);
    EXPECT_EQ(tcp_send("\r", 1), 1);
    send_trace_options();
    tcp_disconnect();
    node.join();
    // send_trace_options() uses the plain form, without the " 0 1" that is sent on connecting.
    EXPECT_EQ(node.received, "abc\r\\\\\\\\ffff 1 1 0 1 1\r");
}

TEST_F(TcpSend, SendTraceOptionsWithoutASocketDoesNothing) {
    sock = -1;
    send_trace_options(); // must neither crash nor write to descriptor -1's neighbours
    EXPECT_EQ(sock, -1);
}

// Covers both ways of writing, tcp_send() and send_trace_options(), as either would end the
// program if it wrote without suppressing the signal.
TEST_F(TcpSend, WritingToAConnectionTheNodeClosedReturnsAnErrorAndNoSignal) {
    // SIGPIPE keeps its default action here: it would end this test program.
    signal(SIGPIPE, SIG_DFL);
    listener lst;
    sock = tcp_connect("127.0.0.1", lst.port.c_str());
    ASSERT_GE(sock, 0);
    int peer = accept(lst.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // Lingering switched on with a time of zero makes close() send a reset instead of the normal
    // end, so that later writes by the client fail.
    linger lg{1, 0}; // close with a reset
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close(peer);
    int result = 0;
    const auto t0 = steady::now();
    // The first sends may still succeed, because the reset has to arrive before a write can fail.
    // The loop therefore repeats until it sees the error, with a limit on both tries and time.
    for (int i = 0; i < 200 && result >= 0 && seconds_since(t0) < 10; i++) {
        result = tcp_send("hello\r", 6);
        send_trace_options();
        if (result >= 0) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(result, -1);
    tcp_disconnect();
}

namespace {
// Does nothing on purpose: a handler has to exist for the signal to interrupt a system call.
// Ignored, the signal would interrupt nothing, and with its default action it would end the
// program.
void on_alarm(int) {}
} // namespace

TEST_F(TcpSend, AWriteInterruptedBySignalsStillDeliversEveryByte) {
    // A signal (curses' resize handler) can cut a send short; every byte of
    // the data must still arrive, once and in order.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // Small buffers on both ends keep the megabyte from fitting into the kernel, so the sender has
    // to wait and can be interrupted.
    int small = 4096;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);

    std::string data(1 << 20, '\0');
    // A pattern of 23 letters does not line up with block sizes that are powers of two, so a lost
    // or repeated block shifts the letters and is noticed.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>('a' + i % 23);

    // The reader blocks the signal, so that it is the sender that gets interrupted.
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);
    std::string got;
    // A new thread inherits the signal mask of its creator. SIGALRM is therefore blocked before
    // this line and unblocked after it, which leaves the main thread to receive it.
    std::thread reader([&] {
        char buf[1024];
        const auto t0 = steady::now();
        while (got.size() < data.size() && seconds_since(t0) < 10) {
            pollfd p{sv[1], POLLIN, 0};
            if (poll(&p, 1, 100) != 1) continue;
            ssize_t n = recv(sv[1], buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
            // Slows the reader down, so that the sender keeps meeting a full buffer.
            std::this_thread::sleep_for(50us);
        }
    });
    pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);

    struct sigaction sa {};
    sa.sa_handler = on_alarm; // no SA_RESTART: the send is cut short
    sigaction(SIGALRM, &sa, nullptr);
    // The first expiry and every later one come after 1000 microseconds.
    itimerval every_ms{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_ms, nullptr);

    sock = sv[0];
    // The result counts the bytes accepted, those still queued included, so it must equal the
    // whole length even though the socket took only part at once.
    int sent = tcp_send(data.data(), static_cast<int>(data.size()));
    // What the socket did not take at once goes out as it becomes writable,
    // as the main loop sends it.
    const auto t0 = steady::now();
    while (send_queue_length() > 0 && seconds_since(t0) < 10) {
        pollfd p{sock, POLLOUT, 0};
        if (poll(&p, 1, 100) == 1) send_queue_flush();
    }

    // An all-zero value stops the timer, so no signal reaches the code after this test.
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    // The reader writes `got` without a lock, so the string may be looked at only from here on.
    reader.join();
    EXPECT_EQ(sent, static_cast<int>(data.size()));
    EXPECT_TRUE(got == data) << "received " << got.size() << " of " << data.size();
    // Only the reader's end is closed by hand; the other one is `sock`, which tcp_disconnect()
    // takes care of.
    close(sv[1]);
    tcp_disconnect();
}

namespace {

// Connects dorlink's socket to a stalled node, which accepts it.
void connect_to(loopback::stalled_node& node) {
    ASSERT_FALSE(node.port.empty());
    sock = tcp_connect("127.0.0.1", node.port.c_str());
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(node.accept_peer());
}

// Types a line and Enter as the keyboard would.
void type_line(const std::string& line) {
    // The cast keeps bytes above 127 from reaching the key handler as negative numbers where char
    // is signed.
    for (char c : line) handle_key(static_cast<unsigned char>(c));
    handle_key('\r');
}

// The test line number i: 500 bytes, each line different.
std::string numbered_line(int i) {
    std::string s = "line " + std::to_string(i) + " ";
    s.resize(500, static_cast<char>('a' + i % 26));
    return s;
}

} // namespace

// Types lines at a node that does not read until three have been refused, then lets it read and
// compares everything. `expect` grows only by what the client said it accepted, so a lost, cut or
// doubled line shows at the end.
TEST_F(TcpSend, ANodeThatStopsReadingNeverBlocksAndWholeLinesAreRefusedWithANotice) {
    loopback::stalled_node node;
    ASSERT_NO_FATAL_FAILURE(connect_to(node));
    // Set by hand, since connect_to() opens the socket with tcp_connect() and does not go through
    // do_connect().
    connected = 1;
    input_reset();
    // A send that blocks would hang here for good: the alarm ends the test program instead.
    alarm(60);
    std::string expect; // what the node must receive: every accepted line and its CR
    int refused = 0, first_refused = -1;
    const int lines = 40000; // 20 MB, far more than the queue and the socket buffers hold
    for (int i = 0; i < lines && refused < 3; i++) {
        const std::string line = numbered_line(i);
        const int before = send_queue_length();
        type_line(line);
        const pane_text last = newest_out_line();
        const std::string shown = line_text(last);
        const attr_t attr = last.attr;
        // The echo with "> " in front is the sign that the line was accepted. Any other newest
        // line must be the refusal notice.
        if (shown == "> " + line) {
            expect += line + "\r";
            continue;
        }
        SCOPED_TRACE(i);
        EXPECT_EQ(shown, "Send queue full: line not sent.");
        EXPECT_EQ(attr, pair_attr(PAIR_RED));
        EXPECT_EQ(send_queue_length(), before) << "no byte of a refused line is queued";
        // The newest entry lies just before `hist_head`. Adding HIST_LINES before subtracting one
        // keeps the index from going negative when the head is at 0.
        EXPECT_STREQ(hist_buf[(hist_head + HIST_LINES - 1) % HIST_LINES], line.c_str())
            << "a refused line stays in the history";
        if (first_refused < 0) first_refused = i;
        refused++;
    }
    ASSERT_EQ(refused, 3) << "the queue never filled";
    EXPECT_LE(send_queue_length(), SEND_QUEUE_BYTES);
    // The room left must be smaller than the 501 bytes of a line with its carriage return;
    // otherwise a line was refused that would have fitted.
    EXPECT_GT(send_queue_length() + 501, SEND_QUEUE_BYTES) << "refused only when full";
    // The trace options command is refused whole as well, once even it does not fit.
    const std::string rest(static_cast<size_t>(SEND_QUEUE_BYTES - send_queue_length()), 'z');
    // Fills the queue to its last byte. This succeeds because exactly the room left is still
    // accepted, and afterwards not even a short command can fit.
    EXPECT_EQ(tcp_send(rest.data(), static_cast<int>(rest.size())), static_cast<int>(rest.size()));
    expect += rest;
    const int before = send_queue_length();
    EXPECT_EQ(before, SEND_QUEUE_BYTES);
    send_trace_options();
    EXPECT_EQ(line_text(newest_out_line()), "Send queue full: line not sent.");
    EXPECT_EQ(send_queue_length(), before);
    alarm(0);

    // The node reads again: everything queued arrives, in order, and nothing of the refused lines.
    std::string got;
    char buf[65536];
    const auto t0 = steady::now();
    // One thread plays both sides, so flushing and reading must alternate: reading makes room in
    // the socket, and the next flush moves more of the queue into it.
    while (got.size() < expect.size() && seconds_since(t0) < 30) {
        send_queue_flush();
        pollfd p{node.peer, POLLIN, 0};
        if (poll(&p, 1, 10) != 1) continue;
        const ssize_t n = recv(node.peer, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(send_queue_length(), 0);
    ASSERT_EQ(got.size(), expect.size());
    EXPECT_TRUE(got == expect) << "the bytes arrive as they were typed";
    tcp_disconnect();
    input_reset();
}

TEST_F(TcpSend, DisconnectingEmptiesTheQueueAndTheNextConnectionStartsClean) {
    loopback::stalled_node node;
    ASSERT_NO_FATAL_FAILURE(connect_to(node));
    const std::string block(60000, 'x');
    // Sends until the kernel's buffers are full and something stays in the queue. How many blocks
    // that takes depends on the system, hence the loop with its limit.
    for (int i = 0; i < 1000 && send_queue_length() == 0; i++)
        ASSERT_EQ(tcp_send(block.data(), static_cast<int>(block.size())), 60000);
    ASSERT_GT(send_queue_length(), 0);
    // As something is already queued, a block of the full queue size cannot fit, and it must be
    // refused instead of being taken in part.
    EXPECT_EQ(tcp_send(std::string(SEND_QUEUE_BYTES, 'y').data(), SEND_QUEUE_BYTES), -1)
        << "more than the room left is refused whole";
    tcp_disconnect();
    EXPECT_EQ(send_queue_length(), 0);
    EXPECT_TRUE(send_queue_fits(SEND_QUEUE_BYTES));
    EXPECT_FALSE(send_queue_fits(SEND_QUEUE_BYTES + 1));
}

// Every field gets a value different from its reset value first, so each expectation shows a real
// change. The host, the monitor settings and the pane's text belong to the user and must survive.
TEST_F(TcpDisconnect, ResetsEveryPerConnectionStateAndKeepsTheRest) {
    listener lst;
    set_host(0, "127.0.0.1", lst.port, "u", "p", "N");
    sock = tcp_connect("127.0.0.1", lst.port.c_str());
    ASSERT_GE(sock, 0);
    connected = 1;
    connect_time = 12345;
    current_host = 0;
    in_mon_frame = 1;
    mon_flen = 17;
    snprintf(port_names[4], PORT_NAME_BYTES, "HF");
    // Bits 4 and 5, the marks for ports 5 and 6.
    port_seen = 0x30;
    ports_loaded = 1;
    ports_parse_mode = 1;
    ports_line_len = 5;
    port_mask = 7;
    mon_nodes = 1;
    append_out("kept\n", 5, pair_attr(PAIR_WHITE));

    tcp_disconnect();
    EXPECT_EQ(sock, -1);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(connect_time, 0);
    EXPECT_EQ(in_mon_frame, 0);
    EXPECT_EQ(mon_flen, 0);
    for (int n = 1; n <= NUM_PORTS; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(std::string(port_names[n - 1]), "Port " + std::to_string(n));
    }
    EXPECT_EQ(port_seen, 0u);
    EXPECT_EQ(ports_loaded, 0);
    EXPECT_EQ(ports_parse_mode, 0);
    EXPECT_EQ(ports_line_len, 0);
    EXPECT_EQ(current_host, 0);
    EXPECT_EQ(port_mask, 7);
    EXPECT_EQ(mon_nodes, 1);
    EXPECT_EQ(out_sbuf_count, 1);

    // The kernel completed the connection while the listener was idle, so it can still be accepted
    // after the client has closed it; the read then returns zero at once.
    int peer = accept(lst.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    char c;
    EXPECT_EQ(recv(peer, &c, 1, 0), 0) << "the peer sees the close";
    close(peer);
    tcp_disconnect(); // a second call with nothing open is harmless
    EXPECT_EQ(sock, -1);
}

TEST_F(SessionLog, GetsTheUsersLinesButNeverTheLoginLineOrTheCommands) {
    namespace fs = std::filesystem;
    const temp_dir work("dorlink-conn");
    ASSERT_FALSE(work.path().empty());
    const fs::path dir = work.path();
    const fs::path old = fs::current_path();
    fs::current_path(dir);

    fake_node node;
    node.greeting = "Hello\r\xff\xff"
                    "0|";
    node.start();
    set_host(0, "127.0.0.1", node.lst.port, "Q8ABC", "secret", "N");
    open_log("logtest");
    ASSERT_EQ(logging, 1);
    do_connect(0);
    finish_connect();
    ASSERT_TRUE(take_port_list());
    tcp_send("abc", 3);
    tcp_send("\r", 1);
    send_trace_options();
    tcp_disconnect();
    close_log();
    node.join();

    std::string content;
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        files++;
        content = read_file(e.path());
    }
    fs::current_path(old);
    ASSERT_EQ(files, 1);
    EXPECT_EQ(content, std::string("Hello\r\xff\xff"
                                   "0|abc\r"));
    EXPECT_EQ(content.find("secret"), std::string::npos);
}
