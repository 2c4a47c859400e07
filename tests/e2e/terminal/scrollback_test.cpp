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
    std::string top_row() { return screen->row(OUT_FIRST); }
    // The number of the line that a row shows, or -1.
    static int line_number(const std::string& row) {
        int n = -1;
        return sscanf(row.c_str(), "line %d of the node", &n) == 1 ? n : -1;
    }
    // Presses PgUp until the top row of the output pane shows line `oldest`
    // (at most 2000 times), then shows that PgUp goes no further back: one
    // page forward from there, and PgUp with one page forward, must both show
    // the same line on top. Keys wait while dorlink still waits for a port
    // list that this node never sends, hence the generous limit for each batch.
    void expect_oldest_reachable(int oldest) {
        const std::string want = numbered(oldest);
        for (int batch = 0; batch < 40 && top_row() != want; batch++) {
            const std::string top = top_row();
            screen->keys(std::vector<std::string>(50, "PPage"));
            ASSERT_TRUE(screen->wait_until([&] { return top_row() != top; }, 10s))
                << "PgUp does not move from " << top;
        }
        ASSERT_TRUE(screen->wait_until([&] { return top_row() == want; }, 10s)) << top_row();
        screen->keys({"NPage"});
        ASSERT_TRUE(screen->wait_until([&] { return top_row() != want; })) << top_row();
        const std::string page_on = top_row();
        ASSERT_GT(line_number(page_on), oldest) << page_on;
        screen->keys({"PPage"});
        ASSERT_TRUE(screen->wait_until([&] { return top_row() == want; })) << top_row();
        screen->keys({"PPage", "NPage"});
        ASSERT_TRUE(screen->wait_until([&] { return top_row() != want; })) << top_row();
        EXPECT_EQ(top_row(), page_on) << "PgUp went back past line " << oldest;
    }
    temp_dir home_dir{"dorlink-scrollback"};
    std::string home;
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<tmux_screen> screen;
};

TEST_F(Scrollback, TwentyThousandLinesAreAllReachableByPgUp) {
    start("Scrollback=20000\n");
    expect_oldest_reachable(1);
    // The page after the oldest shows its lines in order.
    const auto in_order = [&] {
        const std::vector<std::string> r = screen->rows();
        const int first = line_number(r[OUT_FIRST]);
        if (first < 2) return false;
        for (int i = 0; i <= OUT_LAST - OUT_FIRST; i++)
            if (r[OUT_FIRST + i] != numbered(first + i)) return false;
        return true;
    };
    EXPECT_TRUE(screen->wait_until(in_order)) << screen->text();
}

TEST_F(Scrollback, WithoutTheSettingThePaneKeeps500Lines) {
    start("");
    expect_oldest_reachable(LINES - 499);
}

} // namespace
