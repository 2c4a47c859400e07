// The node's text as it was sent, end to end: the simulated node plays back
// bytes beyond ASCII, tabs and controls to the real dorlink in a terminal,
// and the cells on screen are read back, live and redrawn from the ring.
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The layout of a 100x40 terminal with the monitor pane shown.
constexpr int COLS = 100, ROWS = 40;
constexpr int OUT_FIRST = 18, OUT_LAST = 34;
constexpr int WHITE = 7, RED = 1;

const std::string SERVER_CLOSED = "*** Server closed connection ***";

class NodeText : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        root = dir.path();
    }
    void TearDown() override {
        screen.reset();
        if (node) node->stop();
    }
    // The node sends `bytes` once dorlink has connected, then closes; dorlink
    // runs in the locale `lang`.
    void run(const std::string& bytes, const std::string& lang = "C.UTF-8") {
        ASSERT_TRUE(write_file(root + "/replay.bin", bytes));
        node = std::make_unique<simnode_process>(
            SIMNODE_BINARY, std::vector<std::string>{"--replay", root + "/replay.bin", "--pace",
                                                     "0", "--close-at-end"});
        ASSERT_TRUE(node->ok());
        ASSERT_TRUE(write_file(root + "/.ZAVDorlink.ini",
                               "[Session 1]\nMTX=1\n\n[Host1]\nHost=127.0.0.1\nPort=" +
                                   node->port_text() + "\nPath=Sim Node\n"));
        chmod((root + "/.ZAVDorlink.ini").c_str(), 0600);
        const std::string cmd = "sh -c \"cd '" + root + "' && exec '" DORLINK_BINARY "' -c 0\"";
        screen = std::make_unique<tmux_screen>(
            cmd, COLS, ROWS,
            std::vector<std::string>{"HOME=" + root, "TERM=xterm-256color", "LC_ALL=" + lang});
        ASSERT_TRUE(screen->wait_for(SERVER_CLOSED, 20s)) << screen->text();
    }
    std::vector<std::string> out_rows() {
        const auto r = screen->rows();
        return std::vector<std::string>(r.begin() + OUT_FIRST, r.begin() + OUT_LAST + 1);
    }
    // The output pane's row that starts with `prefix`, and its number; -1 when none.
    int find_row(const std::string& prefix, std::string* row = nullptr) {
        const auto r = out_rows();
        for (size_t i = 0; i < r.size(); i++)
            if (r[i].rfind(prefix, 0) == 0) {
                if (row) *row = r[i];
                return OUT_FIRST + static_cast<int>(i);
            }
        return -1;
    }
    temp_dir dir{"dorlink-text"};
    std::string root;
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<tmux_screen> screen;
};

} // namespace

// Every byte from 128 on and every tab was dropped, so that "Grüße" showed as "Gre".
TEST_F(NodeText, ReceivedBytesAndTheCellsOnScreen) {
    struct Case {
        const char* name;
        std::string bytes; // one line as the node sends it, CR at its end
        std::string shown; // the row on screen
    };
    const Case cases[] = {
        {"UTF-8",
         "utf8: Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac\r",
         "utf8: Grüße €"},
        {"Latin-1",
         "latin1: Gr\xfc\xdf"
         "e \xb0\r",
         "latin1: Grüße °"},
        {"a tab", "tab:\tX\tY\r", "tab:    X       Y"},
        {"C1 controls", "c1: <\xc2\x85><\x9b><\xc2\x9d>\r", "c1: <?><?><?>"},
        {"a bidirectional override",
         "bidi: \xe2\x80\xae"
         "cba \xe2\x81\xa6x\xe2\x81\xa9\r",
         "bidi: ?cba ?x?"},
        {"format controls",
         "format: \xef\xbb\xbf"
         "a\xe2\x80\x8b"
         "b\r",
         "format: ?a?b"},
        {"a colour code next to a multibyte character", "colour: \xc3\xa9\x1b\x1e\xc3\xa9\r",
         "colour: éé"},
        {"wide characters", "wide: \xe6\x97\xa5\xe6\x9c\xac!\r", "wide: 日本!"},
        {"other controls are dropped",
         "ctrl: a\x01\x07\x7f"
         "b\r",
         "ctrl: ab"},
    };
    std::string bytes;
    for (const Case& c : cases) bytes += c.bytes;
    run(bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string row;
        const std::string prefix = c.shown.substr(0, c.shown.find(':') + 1);
        ASSERT_GE(find_row(prefix, &row), 0) << screen->text();
        EXPECT_EQ(row, c.shown);
    }
    // The colour code turns the second é red; the first stays white.
    const int colour = find_row("colour:");
    screen->rows();
    EXPECT_EQ(screen->style_at(colour, 8).fg, WHITE);
    EXPECT_EQ(screen->style_at(colour, 9).fg, RED);
    // Redrawn from the ring (scrolled back and live again), the rows are the same.
    const std::vector<std::string> live = out_rows();
    screen->keys({"PPage"});
    screen->keys({"NPage"});
    ASSERT_TRUE(screen->wait_until([&] { return out_rows() == live; })) << screen->text();
}

// A line of 510 bytes and then a two-byte character: live, the whole line
// shows; the stored line holds the 510 bytes, not half the character.
TEST_F(NodeText, ACharacterAtThe511ByteLimitIsNotCutInHalf) {
    run("before\r" + std::string(510, 'x') + "\xc3\xa9tail\rafter\r");
    // 510 x, é and "tail" wrap over six rows of 100: the sixth holds 10 x and the rest.
    std::string row;
    const int before = find_row("before");
    ASSERT_GE(before, 0) << screen->text();
    const auto r = screen->rows();
    EXPECT_EQ(r[before + 6], std::string(10, 'x') + "étail");
    EXPECT_EQ(r[before + 7], "after");
    // Redrawn from the ring: the 510 stored bytes, no broken character, no tail.
    screen->keys({"PPage"});
    screen->keys({"NPage"});
    ASSERT_TRUE(screen->wait_until([&] {
        const auto now = screen->rows();
        const auto at = std::find(now.begin() + OUT_FIRST, now.begin() + OUT_LAST + 1, "before");
        return at != now.begin() + OUT_LAST + 1 && at + 7 < now.end() &&
               at[6] == std::string(10, 'x') && at[7] == "after";
    })) << screen->text();
}

// In a locale that is not UTF-8 the terminal cannot show these characters:
// each appears as one "?".
TEST_F(NodeText, OutsideUtf8EachCharacterTheTerminalCannotShowIsAQuestionMark) {
    run("text: Gr\xc3\xbc\xc3\x9f"
        "e \xe6\x97\xa5 \xfc!\r",
        "C");
    std::string row;
    ASSERT_GE(find_row("text:", &row), 0) << screen->text();
    EXPECT_EQ(row, "text: Gr??e ? ?!");
}
