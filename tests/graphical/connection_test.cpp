// The connection's socket and its send queue, in the program's own process: the
// keep-alive options of a new connection, a node that never reads, and the
// host that a waiting connect is bound to.
#include "connection.h"
#include "gtk_display.h"
#include "panes.h"
#include "reset_all.h"
#include "send_queue.h"
#include "settings.h"

#include "loopback.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/tcp.h>
#include <string>

namespace {

gtk_display* const display_env = add_gtk_display();

class Connection : public ::testing::Test {
  protected:
    void SetUp() override { zav_reset_all(); }
    void TearDown() override { zav_reset_all(); }
    // Connects to `node` in-process and accepts; returns the node's end.
    int connect_to(loopback::listener& node) {
        std::strcpy(UserName[0], "n0call");
        std::strcpy(Password[0], "pw");
        CurrentHost = 0;
        TCPConnect("127.0.0.1", node.port.c_str());
        int peer = accept(node.fd, nullptr, nullptr);
        run_until([] { return Connected == 1; });
        return peer;
    }
};

int int_option(int fd, int level, int name) {
    int v = -1;
    socklen_t len = sizeof v;
    if (getsockopt(fd, level, name, &v, &len) != 0) return -2;
    return v;
}

} // namespace

TEST_F(Connection, TheSocketProbesAnIdleLinkAfterAMinuteEveryTenSecondsSixTimes) {
    loopback::listener node;
    ASSERT_GE(node.fd, 0);
    int peer = connect_to(node);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(Connected, 1);
    ASSERT_NE(sock, -1);
    EXPECT_EQ(int_option(sock, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(int_option(sock, IPPROTO_TCP, TCP_KEEPIDLE), 60);
    EXPECT_EQ(int_option(sock, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    EXPECT_EQ(int_option(sock, IPPROTO_TCP, TCP_KEEPCNT), 6);
    close(peer);
}

TEST_F(Connection, ANodeThatNeverReadsGetsWholeLinesInOrderAndNothingWaits) {
    loopback::listener node;
    ASSERT_GE(node.fd, 0);
    int peer = connect_to(node);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(Connected, 1);
    // Ten megabytes of lines offered to a node that takes none of them: every
    // call returns at once, and what does not fit is refused whole.
    std::string sent_lines;
    int refused = 0;
    const std::string body(65535, 'z');
    for (int i = 0; i < 160; ++i) {
        std::string line = std::to_string(100000 + i) + body;
        if (QueueLine(line, "\r"))
            sent_lines += line + "\r";
        else
            ++refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_LE(send_queue_length(SendQueue), SEND_QUEUE_BYTES);

    // When the node reads again, the login, the command and the accepted
    // lines arrive whole and in their order.
    std::string got;
    char buf[65536];
    std::size_t want_tail = sent_lines.size();
    run_until(
        [&] {
            ssize_t n = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            return got.size() >= want_tail && got.ends_with(sent_lines);
        },
        20s);
    EXPECT_TRUE(got.starts_with("n0call\rpw\rZAVDorlink\r\\\\\\\\"));
    EXPECT_TRUE(got.ends_with(sent_lines));
    EXPECT_EQ(send_queue_length(SendQueue), 0u);
    close(peer);
}

TEST_F(Connection, TheSessionEndForgetsWhatTheNodeDidNotTake) {
    loopback::listener node;
    ASSERT_GE(node.fd, 0);
    int peer = connect_to(node);
    ASSERT_GE(peer, 0);
    const std::string body(65535, 'q');
    for (int i = 0; i < 80; ++i) (void)QueueLine(body, "\r");
    EXPECT_GT(send_queue_length(SendQueue), 0u);
    Disconnecting = 1;
    Disconnect();
    EXPECT_EQ(sock, -1);
    EXPECT_EQ(send_queue_length(SendQueue), 0u);
    close(peer);
}

// The login and the title belong to the host the socket was opened for: a
// host chosen while a connect waits (and the user name and password it
// brings) replaces that connect, and a change of the table meanwhile does not
// reach the new one's login.
TEST_F(Connection, ALoginGoesOnlyToTheHostItsSocketWasOpenedFor) {
    loopback::full_queue_listener slow;
    if (!slow.stalled()) GTEST_SKIP() << "this kernel answers beyond a full accept queue";
    loopback::listener second;
    ASSERT_GE(second.fd, 0);
    std::strcpy(Host[0], "127.0.0.1");
    std::strcpy(UserName[0], "q0slow");
    std::strcpy(Password[0], "slowpw");
    std::strcpy(Host[1], "127.0.0.1");
    std::strcpy(UserName[1], "n0call");
    std::strcpy(Password[1], "secret2");
    CurrentHost = 0;
    ASSERT_EQ(TCPConnect(Host[0], slow.port().c_str()), 1);
    EXPECT_TRUE(ConnectPending());
    CurrentHost = 1;
    ASSERT_EQ(TCPConnect(Host[1], second.port.c_str()), 1);
    std::strcpy(Password[1], "changed"); // after the connect started
    int peer = accept(second.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(run_until([] { return Connected == 1; }));
    EXPECT_FALSE(ConnectPending());
    std::string got;
    char buf[256];
    run_until([&] {
        ssize_t n = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        return got.ends_with("\r") && got.find("\\\\") != std::string::npos;
    });
    EXPECT_TRUE(got.starts_with("n0call\rsecret2\rZAVDorlink\r")) << got;
    EXPECT_STREQ(Title, "Dorlink Version 1.0.0.32 - Connected to 127.0.0.1");
    close(peer);
}

TEST_F(Connection, DisconnectWhileAConnectWaitsGivesItUpAsASessionEnd) {
    loopback::full_queue_listener slow;
    if (!slow.stalled()) GTEST_SKIP() << "this kernel answers beyond a full accept queue";
    CurrentHost = 0;
    ASSERT_EQ(TCPConnect("127.0.0.1", slow.port().c_str()), 1);
    ASSERT_TRUE(ConnectPending());
    Disconnect();
    EXPECT_FALSE(ConnectPending());
    EXPECT_EQ(sock, -1);
    EXPECT_EQ(Connected, 0);
    EXPECT_EQ(Disconnecting, 0) << "the next Disconnect is a first step again";
    EXPECT_STREQ(Title, "Dorlink Version 1.0.0.32 - Disconnected");
}
