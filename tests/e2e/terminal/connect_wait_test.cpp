// The real dorlink while a connect waits for a node that does not answer: a
// loopback listener whose first connection is taken and closed, after which
// its accept queue is full, so that the reconnect try that follows gets no
// answer for its 5 seconds. The screen must answer all the while.
#include "loopback.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int COLS = 100, ROWS = 40;
const std::string NO_ANSWER = "Connection failed: no answer within 5 s.";
const std::string TRYING = "Reconnecting to Sim Node (try 1)";

class ConnectWait : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(node.lst.fd, 0);
        ASSERT_TRUE(
            write_file(home.file(".ZAVDorlink.ini"),
                       "[Session 1]\nReconnect=1\n\n[Host1]\nHost=127.0.0.1\nPort=" + node.port() +
                           "\nUserName=N0CALL\nPassword=pw\nPath=Sim Node\n"));
        screen = std::make_unique<tmux_screen>(
            std::string(DORLINK_BINARY) + " -c 0", COLS, ROWS,
            std::vector<std::string>{"HOME=" + home.path(), "DORLINK_TEST_RECONNECT_DELAY=1"});
        // The first connect is taken; then the queue is filled and the session
        // closed, and the try that follows finds no answer.
        pollfd p{node.lst.fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 20000), 1) << screen->text();
        const int peer = accept(node.lst.fd, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        node.fill();
        close(peer);
        if (!node.stalled()) GTEST_SKIP() << "this kernel answers beyond a full accept queue";
        ASSERT_TRUE(screen->wait_for(TRYING)) << screen->text();
        try_seen = std::chrono::steady_clock::now();
    }
    // Whether the screen shows `text` while the try has not yet been reported
    // as failed: what the screen answered, it answered during the try.
    bool shown_during_the_try(const std::string& text) {
        bool failed = false;
        const bool shown = screen->wait_until([&] {
            const std::string t = screen->text();
            failed = t.find(NO_ANSWER) != std::string::npos;
            return failed || t.find(text) != std::string::npos;
        });
        return shown && !failed;
    }
    temp_dir home{"dorlink-connect-wait"};
    loopback::full_queue_listener node{false};
    std::unique_ptr<tmux_screen> screen;
    // The try began before this, so that it cannot end before 5 s after it.
    std::chrono::steady_clock::time_point try_seen;
};

} // namespace

TEST_F(ConnectWait, TypingTheMenuAndQuitAnswerWhileATryWaitsForTheNode) {
    screen->type("hello");
    EXPECT_TRUE(shown_during_the_try("hello")) << screen->text();
    screen->keys({"C-a"});
    EXPECT_TRUE(shown_during_the_try("Dorlink Menu")) << screen->text();
    screen->keys({"q"});
    // Ended before the try could have: Quit did not wait for it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        try_seen + 4900ms - std::chrono::steady_clock::now());
    ASSERT_GT(left.count(), 0) << "the menu came too late to tell";
    EXPECT_TRUE(screen->wait_exit(left)) << "Quit waits for the try\n" << screen->text();
    EXPECT_EQ(screen->exit_status(), 0);
}

TEST_F(ConnectWait, DisconnectStopsTheTryAndEscGivesUpTheUsersOwnConnect) {
    screen->keys({"C-a"});
    ASSERT_TRUE(shown_during_the_try("Dorlink Menu")) << screen->text();
    screen->keys({"d"});
    EXPECT_TRUE(shown_during_the_try("Reconnect cancelled.")) << screen->text();

    // The user's own connect: its line as ever (the third: the one at start
    // and the try's came before), then Esc.
    const std::string connecting = "Connecting to 127.0.0.1:" + node.port() + "...";
    screen->keys({"C-a"});
    ASSERT_TRUE(screen->wait_for("Dorlink Menu")) << screen->text();
    screen->keys({"c"});
    ASSERT_TRUE(screen->wait_until([&] { return count_of(screen->text(), connecting) == 3; }))
        << screen->text();
    const auto esc_at = std::chrono::steady_clock::now();
    screen->keys({"Escape"});
    EXPECT_TRUE(shown_during_the_try("Connect cancelled.")) << screen->text();
    screen->type("still here");
    EXPECT_TRUE(shown_during_the_try("still here")) << screen->text();

    // Past the 5 s that either connect had: neither ends in a failure, and no
    // further try comes.
    std::this_thread::sleep_until(esc_at + 5500ms);
    const std::string t = screen->text();
    EXPECT_EQ(t.find(NO_ANSWER), std::string::npos) << t;
    EXPECT_EQ(count_of(t, "Reconnecting to"), 1u) << t;
    EXPECT_TRUE(screen->running());
}

// The connect at start (-c N) to a node that does not answer: its line shows,
// the screen answers, and Esc gives it up before its 5 seconds are over.
TEST(ConnectAtStart, AnswersKeysAndEscGivesItUp) {
    loopback::full_queue_listener full;
    ASSERT_GE(full.lst.fd, 0);
    if (!full.stalled()) GTEST_SKIP() << "this kernel answers beyond a full accept queue";
    temp_dir home{"dorlink-connect-start"};
    ASSERT_TRUE(write_file(home.file(".ZAVDorlink.ini"),
                           "[Host1]\nHost=127.0.0.1\nPort=" + full.port() +
                               "\nUserName=N0CALL\nPassword=pw\nPath=Sim Node\n"));
    tmux_screen screen(std::string(DORLINK_BINARY) + " -c 0", COLS, ROWS,
                       std::vector<std::string>{"HOME=" + home.path()});
    ASSERT_TRUE(screen.wait_for("Connecting to 127.0.0.1:" + full.port() + "...")) << screen.text();
    auto before_the_failure = [&](const std::string& text) {
        bool failed = false;
        const bool shown = screen.wait_until([&] {
            const std::string t = screen.text();
            failed = t.find(NO_ANSWER) != std::string::npos;
            return failed || t.find(text) != std::string::npos;
        });
        return shown && !failed;
    };
    screen.type("typed at once");
    EXPECT_TRUE(before_the_failure("typed at once")) << screen.text();
    screen.keys({"Escape"});
    EXPECT_TRUE(before_the_failure("Connect cancelled.")) << screen.text();
    EXPECT_TRUE(screen.running());
}
