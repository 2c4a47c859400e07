// Scrollback end to end: the real dorlink with Scrollback=20000 in its
// settings file receives 20,000 lines from the simulated node, and PgUp
// reaches the oldest of them; with the setting absent it stops 500 lines back.
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A tall terminal: its output pane has 32 rows.
constexpr int COLS = 100, ROWS = 70;
constexpr int OUT_FIRST = 33, OUT_LAST = 64;
constexpr int LINES = 20000;

std::string numbered(int n) {
    char line[32];
    snprintf(line, sizeof line, "line %05d of the node", n);
    return line;
}

class Scrollback : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(home_dir.path().empty());
        home = home_dir.path();
        std::string replay;
        for (int n = 1; n <= LINES; n++) replay += numbered(n) + "\r";
        ASSERT_TRUE(write_file(home + "/lines.raw", replay));
    }
    void TearDown() override {
        screen.reset();
        if (node) node->stop();
    }
    void start(const std::string& session_lines) {
        node = std::make_unique<simnode_process>(
            SIMNODE_BINARY, std::vector<std::string>{"--replay", home + "/lines.raw", "--block",
                                                     "4096", "--pace", "0"});
        ASSERT_TRUE(node->ok());
        ASSERT_TRUE(write_file(home + "/.ZAVDorlink.ini",
                               "[Session 1]\n" + session_lines +
                                   "\n[Host1]\nHost=127.0.0.1\nPort=" + node->port_text() +
                                   "\nUserName=N0CALL\nPassword=pw\nPath=Sim Node\n"));
        screen = std::make_unique<tmux_screen>(std::string(DORLINK_BINARY) + " -c 0", COLS, ROWS,
                                               std::vector<std::string>{"HOME=" + home});
        ASSERT_TRUE(screen->wait_until(
            [&] { return screen->rows()[OUT_LAST - 1].find(numbered(LINES)) == 0; }, 30s))
            << screen->text();
    }
    // Presses PgUp until the top row of the output pane no longer changes.
    // Keys wait while dorlink still waits for a port list that this node
    // never sends, hence the generous limit for each batch.
    std::string oldest_reachable() {
        std::string top = screen->rows()[OUT_FIRST];
        for (int batch = 0; batch < 40; batch++) {
            screen->keys(std::vector<std::string>(50, "PPage"));
            if (!screen->wait_until([&] { return screen->rows()[OUT_FIRST] != top; }, 4s))
                return top;
            screen->settle(100ms, 5s);
            top = screen->rows()[OUT_FIRST];
        }
        return top;
    }
    temp_dir home_dir{"dorlink-scrollback"};
    std::string home;
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<tmux_screen> screen;
};

TEST_F(Scrollback, TwentyThousandLinesAreAllReachableByPgUp) {
    start("Scrollback=20000\n");
    EXPECT_EQ(oldest_reachable(), numbered(1));
    // One page forward shows the lines after it in order.
    screen->keys({"NPage"});
    ASSERT_TRUE(screen->wait_until([&] { return screen->rows()[OUT_FIRST] != numbered(1); }));
    screen->settle();
    const std::vector<std::string> r = screen->rows();
    const int first = std::stoi(r[OUT_FIRST].substr(5, 5));
    for (int i = 0; i <= OUT_LAST - OUT_FIRST; i++)
        EXPECT_EQ(r[OUT_FIRST + i], numbered(first + i)) << "row " << i;
}

TEST_F(Scrollback, WithoutTheSettingThePaneKeeps500Lines) {
    start("");
    EXPECT_EQ(oldest_reachable(), numbered(LINES - 499));
}

} // namespace
