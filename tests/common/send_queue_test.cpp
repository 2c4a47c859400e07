// The send queue: a line goes in whole or not at all, the bound is 1 MiB, the
// bytes reach the peer in their order, and a peer that does not read never
// makes a send wait.
#include "send_queue.h"

#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class SendQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        q = std::make_unique<send_queue>();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    }
    void TearDown() override {
        close(fds[0]);
        close(fds[1]);
    }
    // Everything the peer can read now.
    std::string peer_reads() {
        std::string got;
        char buf[65536];
        for (;;) {
            ssize_t n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) return got;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    std::unique_ptr<send_queue> q;
    int fds[2];
};

} // namespace

TEST_F(SendQueue, ALineAndItsCrGoOutTogetherInOrder) {
    ASSERT_TRUE(send_queue_put(*q, "first", "\r"));
    ASSERT_TRUE(send_queue_put(*q, "second line", "\r"));
    EXPECT_EQ(send_queue_length(*q), 18u);
    EXPECT_EQ(send_queue_flush(*q, fds[0]), flush_outcome::empty);
    EXPECT_EQ(send_queue_length(*q), 0u);
    EXPECT_EQ(peer_reads(), "first\rsecond line\r");
}

TEST_F(SendQueue, APeerThatDoesNotReadFillsTheMebibyteAndTheNextLineIsRefusedWhole) {
    const std::string line(65535, 'p');
    std::string accepted;
    int refused = 0;
    // Ten megabytes offered; not one call may wait for the peer.
    for (int i = 0; i < 160; ++i) {
        std::string numbered = line;
        numbered.replace(0, 6, std::to_string(100000 + i));
        if (send_queue_put(*q, numbered, "\r"))
            accepted += numbered + "\r";
        else
            ++refused;
        flush_outcome f = send_queue_flush(*q, fds[0]);
        EXPECT_NE(f, flush_outcome::failed);
    }
    EXPECT_GT(refused, 100);
    EXPECT_LE(send_queue_length(*q), SEND_QUEUE_BYTES);
    // No piece of a refused line went in: what waits ends with a whole line.
    EXPECT_GT(send_queue_length(*q) + 65536, SEND_QUEUE_BYTES);

    // Once the peer reads, everything accepted arrives whole and in order.
    std::string got;
    for (int i = 0; i < 10000 && got.size() < accepted.size(); ++i) {
        got += peer_reads();
        (void)send_queue_flush(*q, fds[0]);
    }
    EXPECT_EQ(got.size(), accepted.size());
    EXPECT_TRUE(got == accepted);
}

TEST_F(SendQueue, ExactlyOneMebibyteFitsAndOneByteMoreDoesNot) {
    std::string big(SEND_QUEUE_BYTES - 1, 'b');
    EXPECT_FALSE(send_queue_put(*q, big, "\r\r"));
    EXPECT_EQ(send_queue_length(*q), 0u);
    EXPECT_TRUE(send_queue_put(*q, big, "\r"));
    EXPECT_FALSE(send_queue_put(*q, "", "\r"));
    EXPECT_EQ(send_queue_length(*q), SEND_QUEUE_BYTES);
    EXPECT_TRUE(send_queue_fits(*q, 0));
    EXPECT_FALSE(send_queue_fits(*q, 1));
    send_queue_clear(*q);
    EXPECT_TRUE(send_queue_fits(*q, SEND_QUEUE_BYTES));
    EXPECT_FALSE(send_queue_fits(*q, SEND_QUEUE_BYTES + 1));
}

TEST_F(SendQueue, TwoQueuesKeepTheirBytesApart) {
    auto other = std::make_unique<send_queue>();
    ASSERT_TRUE(send_queue_put(*q, "mine", "\r"));
    ASSERT_TRUE(send_queue_put(*other, "other"));
    send_queue_clear(*other);
    EXPECT_EQ(send_queue_length(*q), 5u);
    EXPECT_EQ(send_queue_flush(*q, fds[0]), flush_outcome::empty);
    EXPECT_EQ(peer_reads(), "mine\r");
}

TEST_F(SendQueue, ASocketThatFailsEmptiesTheQueue) {
    ASSERT_TRUE(send_queue_put(*q, "lost", "\r"));
    close(fds[1]);
    fds[1] = -1;
    EXPECT_EQ(send_queue_flush(*q, fds[0]), flush_outcome::failed);
    EXPECT_EQ(send_queue_length(*q), 0u);
    fds[1] = socket(AF_UNIX, SOCK_STREAM, 0); // for TearDown
}
