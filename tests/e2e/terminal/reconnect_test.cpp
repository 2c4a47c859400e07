// Reconnecting by itself, end to end: the real dorlink in a terminal against
// the simulated node that ends sessions, drops connections or refuses the
// login. The tests' own hook DORLINK_TEST_RECONNECT_DELAY makes a second of
// the schedule last a fraction of one: the waits show as 1, 2, 4 s and pass in
// that many SECOND_MS.
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A tall terminal, so that a few tries stay in view: its output pane.
constexpr int COLS = 100, ROWS = 70;
constexpr int OUT_FIRST = 33, OUT_LAST = 64;
constexpr int YELLOW = 3;

const std::string WELCOME = "Welcome to SIMNOD";
const std::string CLOSED = "*** Server closed connection ***";
const std::string NOT_CONNECTED_STATUS = " Dorlink v0.0.52 | Not connected | Mon:ON | Ctrl+A=Menu";

// How long a second of the reconnect schedule lasts, in real milliseconds:
// short where only the lines in the pane are read, longer where the status
// line's count is read while it stands.
constexpr int SECOND_MS = 100;
constexpr int COUNTDOWN_SECOND_MS = 500;

class Reconnect : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(home_dir.path().empty());
        home = home_dir.path();
    }
    void TearDown() override {
        screen.reset();
        if (node) node->stop();
    }
    bool start_node(const std::vector<std::string>& args) {
        node = std::make_unique<simnode_process>(SIMNODE_BINARY, args);
        return node->ok();
    }
    // dorlink connected to the node at start, with the "[Session 1]" lines
    // given and the host's password.
    void start(const std::string& session_lines, const std::string& password = "secret",
               int second_ms = SECOND_MS) {
        ASSERT_TRUE(write_file(home + "/.ZAVDorlink.ini",
                               "[Session 1]\n" + session_lines +
                                   "\n[Host1]\nHost=127.0.0.1\nPort=" + node->port_text() +
                                   "\nUserName=N0CALL\nPassword=" + password +
                                   "\nPath=Sim Node\n"));
        screen = std::make_unique<tmux_screen>(
            std::string(DORLINK_BINARY) + " -c 0", COLS, ROWS,
            std::vector<std::string>{"HOME=" + home,
                                     "DORLINK_TEST_RECONNECT_DELAY=" + std::to_string(second_ms)});
    }
    std::string out_text() {
        const std::vector<std::string> r = screen->rows();
        std::string s;
        for (int i = OUT_FIRST; i <= OUT_LAST && i < static_cast<int>(r.size()); i++)
            s += r[i] + "\n";
        return s;
    }
    bool wait_out(const std::string& needle, std::chrono::milliseconds limit = 10s) {
        return screen->wait_until([&] { return out_text().find(needle) != std::string::npos; },
                                  limit);
    }
    // The output pane's row that begins with text, or -1.
    int out_row(const std::string& text) {
        const std::vector<std::string> r = screen->rows();
        for (int i = OUT_FIRST; i <= OUT_LAST && i < static_cast<int>(r.size()); i++)
            if (r[i].compare(0, text.size(), text) == 0) return i;
        return -1;
    }
    void expect_yellow(const std::string& text) {
        const int r = out_row(text);
        ASSERT_GE(r, 0) << text << "\n" << screen->text();
        EXPECT_EQ(screen->style_at(r, 0).fg, YELLOW) << text;
    }
    // Disconnect from the Ctrl+A menu.
    void disconnect() {
        screen->keys({"C-a"});
        ASSERT_TRUE(screen->wait_for("Dorlink Menu"));
        screen->keys({"d"});
    }
    temp_dir home_dir{"dorlink-reconnect"};
    std::string home;
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<tmux_screen> screen;
};

TEST_F(Reconnect, NodeClosingTheSessionIsFollowedByALoginAfterTheFirstDelay) {
    ASSERT_TRUE(start_node({"--close-after", "1500"}));
    start("Reconnect=1\n");
    ASSERT_TRUE(wait_out(WELCOME)) << screen->text();
    ASSERT_TRUE(wait_out(CLOSED)) << screen->text();
    ASSERT_TRUE(wait_out("Reconnecting in 1 s...")) << screen->text();
    expect_yellow("Reconnecting in 1 s...");
    ASSERT_TRUE(wait_out("Reconnecting to Sim Node (try 1)")) << screen->text();
    expect_yellow("Reconnecting to Sim Node (try 1)");
    // The whole connect again: login line and trace options command.
    ASSERT_TRUE(screen->wait_until([&] { return count_of(out_text(), WELCOME) == 2; }))
        << screen->text();
    EXPECT_EQ(count_of(node->recorded(), "N0CALL\rsecret\rZAVDorlink\r"), 2u);
    // The command may reach the node after the welcome that the login brought.
    EXPECT_TRUE(screen->wait_until(
        [&] { return count_of(node->recorded(), "\\\\\\\\ffff 1 1 0 1 1 0 1\r") == 2; }));
    EXPECT_TRUE(screen->wait_for("| Sim Node |"));
    disconnect();
}

TEST_F(Reconnect, DelaysGrowWhileTheNodeDropsEveryConnectionUntilItTakesOne) {
    // The first connection and the next two tries are dropped at once.
    ASSERT_TRUE(start_node({"--refuse", "3"}));
    start("Reconnect=1\n");
    const char* const expected[] = {
        "Reconnecting in 1 s...", "Reconnecting to Sim Node (try 1)",
        "Reconnecting in 2 s...", "Reconnecting to Sim Node (try 2)",
        "Reconnecting in 4 s...", "Reconnecting to Sim Node (try 3)",
    };
    // Each comes only after the one before it.
    for (const char* line : expected) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(wait_out(line, 15s)) << screen->text();
    }
    ASSERT_TRUE(wait_out(WELCOME, 15s)) << screen->text();
    EXPECT_EQ(count_of(node->recorded(), "N0CALL\rsecret\rZAVDorlink\r"), 4u);
    disconnect();
}

TEST_F(Reconnect, StatusLineCountsDownAndDisconnectStopsTheTries) {
    ASSERT_TRUE(start_node({"--close-after-accept"}));
    // Reconnect switched on in Monitor Options rather than in the file.
    start("", "secret", COUNTDOWN_SECOND_MS);
    ASSERT_TRUE(wait_out(CLOSED)) << screen->text();
    EXPECT_EQ(out_text().find("Reconnecting"), std::string::npos) << "Reconnect is off";
    screen->keys({"C-a"});
    ASSERT_TRUE(screen->wait_for("Dorlink Menu"));
    screen->keys({"m"});
    ASSERT_TRUE(screen->wait_for("[ ] Auto Reconnect"));
    screen->keys({"Up", "Up", "Space"}); // the last line but one
    ASSERT_TRUE(screen->wait_for("[X] Auto Reconnect"));
    screen->keys({"Escape"});
    // Connect again by hand: the node drops it, and the tries begin.
    screen->keys({"C-a"});
    ASSERT_TRUE(screen->wait_for("Dorlink Menu"));
    screen->keys({"c"});
    ASSERT_TRUE(wait_out("Reconnecting to Sim Node (try 2)", 15s)) << screen->text();
    ASSERT_TRUE(wait_out("Reconnecting in 4 s...", 15s)) << screen->text();
    EXPECT_TRUE(screen->wait_until([&] {
        return screen->rows()[0].find(" | Reconnecting in 3 s | Mon:ON |") != std::string::npos;
    })) << screen->rows()[0];
    disconnect();
    ASSERT_TRUE(wait_out("Reconnect cancelled.")) << screen->text();
    expect_yellow("Reconnect cancelled.");
    EXPECT_TRUE(screen->wait_until([&] { return screen->rows()[0] == NOT_CONNECTED_STATUS; }));
    const size_t logins = count_of(node->recorded(), "ZAVDorlink\r");
    // Twice the wait that was cancelled: no further try comes.
    EXPECT_FALSE(wait_out("(try 3)", std::chrono::milliseconds(8 * COUNTDOWN_SECOND_MS)))
        << screen->text();
    EXPECT_EQ(count_of(node->recorded(), "ZAVDorlink\r"), logins);
}

TEST_F(Reconnect, RefusedLoginIsNotTriedAgain) {
    ASSERT_TRUE(start_node({"--account", "N0CALL:right"}));
    start("Reconnect=1\n", "wrong");
    ASSERT_TRUE(wait_out("Sorry, login incorrect.")) << screen->text();
    ASSERT_TRUE(wait_out(CLOSED)) << screen->text();
    ASSERT_TRUE(wait_out("Login refused: not reconnecting.")) << screen->text();
    expect_yellow("Login refused: not reconnecting.");
    EXPECT_EQ(screen->rows()[0], NOT_CONNECTED_STATUS);
    // Several times the first wait: no try comes.
    EXPECT_FALSE(wait_out("Reconnecting", std::chrono::milliseconds(10 * SECOND_MS)))
        << screen->text();
    EXPECT_EQ(count_of(node->recorded(), "ZAVDorlink\r"), 1u);
}

} // namespace
