// The receive split into monitor and output pieces, over sequences of
// receives, and the receive step itself on a socket pair (no window needed).
#include "connection.h"
#include "graphical_state.h"
#include "panes.h"
#include "stream_split.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Feeds chosen byte sequences through the receive code and checks where each part ends up. The
// table test calls split_received once per receive, with a recorder as the sink and one frame flag
// carried from call to call, then compares the ordered pieces and the final flag. The fixture
// tests instead put one end of a socket pair into the global sock, act as the node on the other
// end, and read the session's globals after ProcessReceivedData, Disconnect or SendMsg.
struct piece {
    char pane; // 'm' monitor, 'o' output
    std::string bytes;
    bool operator==(const piece&) const = default;
};

// GoogleTest uses this to print pieces when a comparison fails. Bytes outside 0x20 to 0x7e appear
// in hex, so a monitor piece "n\r" prints as m:n<d>.
std::ostream& operator<<(std::ostream& os, const piece& p) {
    os << p.pane << ":";
    // Read as unsigned char because a signed 0xff would widen to a negative int and print as
    // ffffffff.
    for (unsigned char c : p.bytes) {
        if (c >= 0x20 && c < 0x7f)
            os << c;
        else
            os << "<" << std::hex << static_cast<int>(c) << std::dec << ">";
    }
    return os;
}

// The callbacks are static and get the recorder back through the context pointer. Each call
// appends one piece with its own copy of the bytes, so call order and piece boundaries are both
// kept for the comparison.
struct recorder {
    std::vector<piece> pieces;
    static void add(void* ctx, char pane, std::span<const unsigned char> s) {
        static_cast<recorder*>(ctx)->pieces.push_back(
            {pane, std::string(reinterpret_cast<const char*>(s.data()), s.size())});
    }
    static void mon(void* ctx, std::span<const unsigned char> s) { add(ctx, 'm', s); }
    static void out(void* ctx, std::span<const unsigned char> s) { add(ctx, 'o', s); }
};

// Kept as separate strings because a hex escape swallows following hex digits: "\xffabc" would be
// read as one oversized escape, while FF + "abc" is four bytes.
const std::string FF = "\xff", FE = "\xfe";

} // namespace

// 0xFF opens a monitor frame and 0xFE ends it, and neither marker reaches a pane. Inside a frame a
// further 0xFF is content, and outside one 0xFE is: FF FF "text" FE gives the single monitor piece
// FF "text".
TEST(StreamSplit, ReceiveSequencesGiveMonitorAndOutputPieces) {
    struct Case {
        const char* name;
        std::vector<std::string> receives;
        std::vector<piece> pieces;
        // 1 when the last receive leaves a frame open, 0 otherwise.
        int mon_data_after;
    } cases[] = {
        {"plain session text", {"hello\r"}, {{'o', "hello\r"}}, 0},
        {"a frame between session text",
         {"a" + FF + "mon\r" + FE + "b"},
         {{'o', "a"}, {'m', "mon\r"}, {'o', "b"}},
         0},
        {"a frame over two receives",
         {"a" + FF + "mo", "n\r" + FE + "rest"},
         {{'o', "a"}, {'m', "mo"}, {'m', "n\r"}, {'o', "rest"}},
         0},
        {"a frame over three receives",
         {FF + "x", "yz", "w" + FE},
         {{'m', "x"}, {'m', "yz"}, {'m', "w"}},
         0},
        {"a receive ending in 0xFF", {"text" + FF}, {{'o', "text"}}, 1},
        {"after a receive ending in 0xFF the next starts in the frame",
         {"text" + FF, FF + "abc" + FE + "out"},
         {{'o', "text"}, {'m', FF + "abc"}, {'o', "out"}},
         0},
        {"0xFF 0xFF is no port list: the second 0xFF is content",
         {FF + FF + "text" + FE},
         {{'m', FF + "text"}},
         0},
        {"0xFF 0xFF split over two receives", {FF, FF + "t" + FE}, {{'m', FF + "t"}}, 0},
        {"an empty frame shows nothing", {FF + FE}, {}, 0},
        {"0xFE outside a frame is session text", {"a" + FE + "b"}, {{'o', "a" + FE + "b"}}, 0},
        {"two frames back to back", {FF + "m" + FE + FF + "n" + FE}, {{'m', "m"}, {'m', "n"}}, 0},
        {"a frame end as the first byte", {FF + "ab", FE + "c"}, {{'m', "ab"}, {'o', "c"}}, 0},
        {"a frame still open at the end", {"s" + FF + "open"}, {{'o', "s"}, {'m', "open"}}, 1},
        {"an empty receive does nothing", {""}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder r;
        // Declared outside the receive loop so that an open frame carries over. After "a" FF "mo"
        // it is 1, so the next receive's "n\r" goes to the monitor, as a second piece not joined
        // to "mo".
        int mon_data = 0;
        for (const auto& rx : c.receives)
            split_received(std::span(reinterpret_cast<const unsigned char*>(rx.data()), rx.size()),
                           mon_data, split_sink{recorder::mon, recorder::out, &r});
        EXPECT_EQ(r.pieces, c.pieces);
        EXPECT_EQ(mon_data, c.mon_data_after);
    }
}

// The receive step on one end of a socket pair, standing in for the node.
class Receive : public GraphicalState {
  protected:
    void SetUp() override {
        // Must come first: the reset closes an open socket and restores the start state, which
        // would undo the assignments below.
        GraphicalState::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // From here the session owns this end, so TearDown leaves closing it to connection_reset.
        sock = fds[0];
        Connected = 1;
        SocketActive = 1;
    }
    void TearDown() override {
        connection_reset(); // closes the test's end of the pair unless the session did
        // Tests that close the node's end themselves set it to -1, which prevents a second close
        // here.
        if (fds[1] != -1) close(fds[1]);
    }
    void node_sends(const std::string& bytes) {
        ASSERT_EQ(send(fds[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    int queued() {
        // Stays -1 if the ioctl fails, so a failed query matches neither an empty queue nor an
        // expected count.
        int n = -1;
        ioctl(sock, FIONREAD, &n);
        return n;
    }
    int fds[2] = {-1, -1};
};

TEST_F(Receive, TakesEverythingWaitingInOneTick) {
    node_sends(std::string(1500, 'x'));
    // Shows that the bytes were waiting beforehand, so the zero below comes from the receive step.
    ASSERT_EQ(queued(), 1500);
    ProcessReceivedData();
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(Connected, 1);
}

TEST_F(Receive, NodeClosingInTheMiddleOfAFrameEndsTheSessionOutsideAFrame) {
    node_sends("session" + FF + "half a frame");
    ProcessReceivedData();
    EXPECT_EQ(MonData, 1);
    close(fds[1]);
    fds[1] = -1;
    ProcessReceivedData();
    // The flag must drop with the session, or the next session's first text would be taken for
    // monitor content.
    EXPECT_EQ(MonData, 0);
    EXPECT_EQ(Connected, 0);
    EXPECT_EQ(SocketActive, 0);
    EXPECT_EQ(sock, -1);
    // "*** Disconnected" went to the output pane as a line of its own.
    EXPECT_EQ(SaveLen, 0);
}

TEST_F(Receive, FirstDisconnectStepShutsDownAndTheNextReceiveEndsTheSession) {
    Disconnect();
    EXPECT_EQ(Disconnecting, 1);
    EXPECT_EQ(Connected, 1);
    EXPECT_NE(sock, -1);
    ProcessReceivedData(); // reads the end that the shutdown gave
    EXPECT_EQ(Connected, 0);
    EXPECT_EQ(sock, -1);
}

TEST_F(Receive, SecondDisconnectStepClosesAtOnce) {
    // Unread bytes are left in the queue to show that the second step does not wait for them to be
    // received.
    node_sends(std::string(2000, 'q'));
    Disconnect();
    Disconnect();
    EXPECT_EQ(Disconnecting, 0);
    EXPECT_EQ(Connected, 0);
    EXPECT_EQ(SocketActive, 0);
    EXPECT_EQ(sock, -1);
    // The poll that follows does nothing.
    EXPECT_TRUE(PollTimer(nullptr));
}

TEST_F(Receive, SendingAfterTheNodeHasGoneRaisesNoSignal) {
    close(fds[1]);
    fds[1] = -1;
    for (int i = 0; i < 3; ++i) SendMsg("line\r", 5); // SIGPIPE would end the test here
    SendTraceOptions();
    // There is no value to compare; getting this far means the process survived the sends.
    SUCCEED();
}
