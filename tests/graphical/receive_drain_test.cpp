// The per-tick drain of the session socket: everything waiting is taken in a
// few ticks, in receives of at most 64 kB, split as one receive at a time
// always was; a tick never takes more than its bound; the end of the stream
// is noticed.
#include "receive_drain.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct piece {
    bool monitor;
    std::string bytes;
    bool operator==(const piece&) const = default;
};

std::vector<piece>& log_of(void* ctx) {
    return *static_cast<std::vector<piece>*>(ctx);
}
void to_mon(void* ctx, std::span<const unsigned char> p) {
    log_of(ctx).push_back({true, std::string(p.begin(), p.end())});
}
void to_out(void* ctx, std::span<const unsigned char> p) {
    log_of(ctx).push_back({false, std::string(p.begin(), p.end())});
}

// A stream of session lines and monitor frames that cross the receive blocks
// at every kind of place.
std::string mixed_stream(std::size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; ++i) {
        if (i % 3 == 0)
            s += "\xff"
                 "\x1b"
                 "\x1b"
                 "Port=" +
                 std::to_string(i % 7) + " frame " + std::to_string(i) + "\r" +
                 std::string(static_cast<std::size_t>(i % 97), 'f') + "\xfe";
        else
            s += "session line " + std::to_string(i) +
                 std::string(static_cast<std::size_t>(i % 61), 's') + "\r";
    }
    s.resize(size);
    return s;
}

// Writes all of `data` into `fd` from a thread of its own, as a node does.
std::thread feed(int fd, const std::string& data) {
    return std::thread([fd, &data] {
        std::size_t off = 0;
        while (off < data.size()) {
            ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<std::size_t>(n);
        }
    });
}

} // namespace

TEST(ReceiveDrain, AMegabyteWaitingIsTakenInAFewTicksSplitAsByOneReceiveAtATime) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    int room = 2 * 1024 * 1024;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    const std::string stream = mixed_stream(1024 * 1024);
    std::thread writer = feed(fds[1], stream);
    writer.join(); // the whole megabyte waits in the socket before the first tick
    shutdown(fds[1], SHUT_WR);

    std::vector<piece> got;
    int mon_data = 0, ticks = 0;
    std::size_t taken = 0;
    drain_result r{};
    do {
        r = drain_socket(fds[0], mon_data, split_sink{to_mon, to_out, &got}, 256 * 1024, 1000);
        taken += r.bytes;
        EXPECT_LE(r.largest, static_cast<std::size_t>(ReceiveSize));
        ++ticks;
    } while (r.outcome == drain_outcome::more_waiting && ticks < 100);
    EXPECT_EQ(r.outcome, drain_outcome::ended);
    EXPECT_EQ(taken, stream.size());
    EXPECT_LE(ticks, 5); // four ticks of 256 KB, and the end

    // The same bytes split in blocks of 64 kB, as single receives took them.
    std::vector<piece> expected;
    int expected_mon = 0;
    const std::size_t block_size = ReceiveSize;
    for (std::size_t off = 0; off < stream.size(); off += block_size) {
        std::string_view block(stream.data() + off,
                               std::min<std::size_t>(block_size, stream.size() - off));
        split_received(
            std::span(reinterpret_cast<const unsigned char*>(block.data()), block.size()),
            expected_mon, split_sink{to_mon, to_out, &expected});
    }
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(mon_data, expected_mon);
    close(fds[0]);
    close(fds[1]);
}

TEST(ReceiveDrain, StopsWhenNothingWaitsAndTellsTheEndApart) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::vector<piece> got;
    int mon_data = 0;
    drain_result r = drain_socket(fds[0], mon_data, split_sink{to_mon, to_out, &got}, 1 << 20, 30);
    EXPECT_EQ(r.outcome, drain_outcome::drained);
    EXPECT_EQ(r.bytes, 0u);

    ASSERT_EQ(send(fds[1],
                   "ab\xff"
                   "cd",
                   5, 0),
              5);
    r = drain_socket(fds[0], mon_data, split_sink{to_mon, to_out, &got}, 1 << 20, 30);
    EXPECT_EQ(r.outcome, drain_outcome::drained);
    EXPECT_EQ(r.bytes, 5u);
    EXPECT_EQ(mon_data, 1); // the frame goes on in the next receive
    EXPECT_TRUE(got == (std::vector<piece>{{false, "ab"}, {true, "cd"}}));

    close(fds[1]);
    r = drain_socket(fds[0], mon_data, split_sink{to_mon, to_out, &got}, 1 << 20, 30);
    EXPECT_EQ(r.outcome, drain_outcome::ended);
    close(fds[0]);
}

// A receive of 64 kB would overshoot a bound below it: the tick asks for
// what is left of its bound and no more.
TEST(ReceiveDrain, TheByteBoundEndsATickWithMoreWaitingAndIsNeverPassed) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::string data(4096, 'x');
    ASSERT_EQ(send(fds[1], data.data(), data.size(), 0), 4096);
    std::vector<piece> got;
    int mon_data = 0;
    drain_result r = drain_socket(fds[0], mon_data, split_sink{to_mon, to_out, &got}, 1000, 1000);
    EXPECT_EQ(r.outcome, drain_outcome::more_waiting);
    EXPECT_EQ(r.bytes, 1000u);
    EXPECT_EQ(r.receives, 1);
    r = drain_socket(fds[0], mon_data, split_sink{to_mon, to_out, &got}, 1 << 20, 1000);
    EXPECT_EQ(r.outcome, drain_outcome::drained);
    EXPECT_EQ(r.bytes, 3096u);
    close(fds[0]);
    close(fds[1]);
}
