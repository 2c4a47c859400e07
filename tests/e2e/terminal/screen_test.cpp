// The real dorlink in a terminal, read back as a person sees it: greeting,
// layout, typing, history, scrolling, resizing and the command line.
#include "loopback.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Foreground and background numbers as style_at() gives them. Black is 0, which differs from the
// -1 that stands for the terminal's default colour, so a check for BLACK proves that the colour
// was really set.
constexpr int BLACK = 0, RED = 1, YELLOW = 3, CYAN = 6, WHITE = 7;

const std::string GREETING = "Dorlink v0.0.52 - Ctrl+A opens the menu";
const std::string NO_HOSTS = "No hosts configured. Ctrl+A then O to edit config.";
const std::string NOT_CONNECTED = "Not connected -- Ctrl+A to open menu.";
// Compared with the whole of row 0, so the leading space counts. Any change to the status text or
// the version must be made here too, and in the -V cases below.
const std::string STATUS = " Dorlink v0.0.52 | Not connected | Mon:ON | Ctrl+A=Menu";

// Writes into a HOME the settings file with n hosts on loopback.
void write_hosts(const temp_dir& home, int n) {
    // Sections count from [Host1], while the -c option counts from 0: with n hosts the valid
    // numbers are 0 to n - 1.
    std::string ini = "[Session 1]\nMTX=1\n";
    for (int i = 1; i <= n; i++)
        ini += "[Host" + std::to_string(i) + "]\nHost=127.0.0.1\nPort=1\nPath=Node " +
               std::to_string(i) + "\n";
    write_file(home.file(".ZAVDorlink.ini"), ini);
}

// A separator row: the line across the screen with the title in its middle.
std::string separator(int cols, const std::string& title) {
    // An odd remainder goes to the right: " Input " in 80 columns gives (80 - 7) / 2 = 36 dashes
    // before it and 37 after it. The size is in bytes, so the title must be plain ASCII. The dash
    // itself takes several bytes in UTF-8, which is why the loops count columns and not the length
    // of s.
    const int x = (cols - static_cast<int>(title.size())) / 2;
    std::string s;
    for (int i = 0; i < x; i++) s += "\u2500";
    s += title;
    for (int i = x + static_cast<int>(title.size()); i < cols; i++) s += "\u2500";
    return s;
}

// Row first, then column, both from 0. It reads the position once, so callers wrap it in
// wait_until() when a key may still be on its way.
bool cursor_at(tmux_screen& s, int r, int c) {
    int y, x;
    s.cursor(y, x);
    return y == r && x == c;
}

// Each test gets its own home directory and terminal. A test that needs settings writes them into
// home before it calls start(), because dorlink runs from that call on. Members are destroyed in
// reverse order, so the screen goes before the directory that the program uses.
class Dorlink : public testing::Test {
  protected:
    // Starts dorlink and waits for its host count line and the cursor in the input area.
    void start(const std::string& args = "", int cols = 80, int rows = 24,
               std::vector<std::string> env = {}, const std::string& host_line = NO_HOSTS) {
        env.push_back("HOME=" + home.path());
        screen = std::make_unique<tmux_screen>(std::string(DORLINK_BINARY) + " " + args, cols, rows,
                                               env);
        // The line depends on the settings file: a test that wrote hosts must pass the matching
        // "Loaded n host(s)" text, or this wait for the default line fails.
        ASSERT_TRUE(screen->wait_for(host_line)) << screen->text();
        // The input area is the last four rows, so it begins at rows - 4, which is 20 of 24, and
        // column 2 is just after the "> " prompt. Tests may type as soon as this holds.
        ASSERT_TRUE(screen->wait_until([&] { return cursor_at(*screen, rows - 4, 2); }));
    }
    // Waits until row r reads exactly `text`.
    bool row_is(int r, const std::string& text) {
        // The screen changes some time after a key is sent, so this polls and gives false only
        // when the wait runs out. Tests use it for the first effect of a key and then read the
        // other rows directly.
        return screen->wait_until([&] { return screen->row(r) == text; });
    }
    temp_dir home{"dorlink-home"};
    std::unique_ptr<tmux_screen> screen;
};

} // namespace

// The rows of 80x24 that the other tests rely on: status 0, monitor 1 to 8, separator 9, output 10
// to 18, separator 19, input 20 to 23. Rows come back without trailing blanks, hence ">" for an
// empty prompt and "" for an empty row.
TEST_F(Dorlink, GreetsInItsColoursOnTheLayoutOf80x24) {
    start();
    tmux_screen& s = *screen;
    const std::vector<std::string> r = s.rows();
    ASSERT_EQ(r.size(), 24u);
    EXPECT_EQ(r[0], STATUS);
    for (int i = 1; i <= 8; i++) EXPECT_EQ(r[i], "") << "monitor row " << i;
    EXPECT_EQ(r[9], separator(80, " Output "));
    EXPECT_EQ(r[10], GREETING);
    EXPECT_EQ(r[11], NO_HOSTS);
    for (int i = 12; i <= 18; i++) EXPECT_EQ(r[i], "") << "output row " << i;
    EXPECT_EQ(r[19], separator(80, " Input "));
    EXPECT_EQ(r[20], ">");

    // Status line black on cyan, bold, across the whole row.
    EXPECT_EQ(s.style_at(0, 1).fg, BLACK);
    EXPECT_EQ(s.style_at(0, 1).bg, CYAN);
    EXPECT_TRUE(s.style_at(0, 1).bold);
    // The panes black, the empty monitor pane too.
    EXPECT_EQ(s.style_at(4, 10).bg, BLACK);
    EXPECT_EQ(s.style_at(15, 10).bg, BLACK);
    // Separators cyan, their titles bold.
    EXPECT_EQ(s.style_at(9, 0).fg, CYAN);
    EXPECT_FALSE(s.style_at(9, 0).bold);
    // The title " Output " starts at column (80 - 8) / 2 = 36 with a space, so column 37 is its
    // first letter.
    EXPECT_EQ(s.style_at(9, 37).fg, CYAN);
    EXPECT_TRUE(s.style_at(9, 37).bold);
    // Greeting bold cyan, the host count line yellow.
    EXPECT_EQ(s.style_at(10, 0).fg, CYAN);
    EXPECT_TRUE(s.style_at(10, 0).bold);
    EXPECT_EQ(s.style_at(11, 0).fg, YELLOW);
    EXPECT_FALSE(s.style_at(11, 0).bold);
    // The input area black on white.
    EXPECT_EQ(s.style_at(20, 0).fg, BLACK);
    EXPECT_EQ(s.style_at(20, 0).bg, WHITE);
    int y, x;
    s.cursor(y, x);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(x, 2);
}

TEST_F(Dorlink, TypingEnterWhileNotConnectedAndHistory) {
    start();
    tmux_screen& s = *screen;
    s.type("abc");
    ASSERT_TRUE(row_is(20, "> abc"));
    // Two columns of prompt and three letters: column 5.
    EXPECT_TRUE(s.wait_until([&] { return cursor_at(s, 20, 5); }));
    s.keys({"BSpace"});
    ASSERT_TRUE(row_is(20, "> ab"));
    // Completes the line to "abc" again, which is the first entry that the history check below
    // expects.
    s.type("c");
    s.keys({"Enter"});
    ASSERT_TRUE(row_is(12, NOT_CONNECTED));
    s.rows();
    EXPECT_EQ(s.style_at(12, 0).fg, YELLOW);
    EXPECT_TRUE(row_is(20, ">"));
    EXPECT_TRUE(s.wait_until([&] { return cursor_at(s, 20, 2); }));

    // Enter on an empty line does nothing.
    s.keys({"Enter"});
    // Serves as a marker: keys are handled in order, so once "> x" shows, the Enter before it has
    // been dealt with and row 13 can be read without waiting.
    s.type("x");
    ASSERT_TRUE(row_is(20, "> x"));
    EXPECT_EQ(s.row(13), "");

    s.type("yz");
    s.keys({"Enter"});
    ASSERT_TRUE(row_is(13, NOT_CONNECTED));
    // A line not yet sent, which must come back when Down goes past the newest history entry.
    s.type("w");
    // The history is "abc", "xyz". Up walks back and stops at the oldest, so the third Up still
    // shows "abc". Down returns through "xyz" to the unsent "w" and stays there. Had the empty
    // Enter been stored, the second Up would show an empty line.
    const char* expect[] = {"> xyz", "> abc", "> abc", "> xyz", "> w", "> w"};
    const char* keys[] = {"Up", "Up", "Up", "Down", "Down", "Down"};
    for (int i = 0; i < 6; i++) {
        s.keys({keys[i]});
        EXPECT_TRUE(row_is(20, expect[i])) << "after " << keys[i] << " " << i;
    }
}

TEST_F(Dorlink, KeysOutsideTheTableChangeNothing) {
    start();
    tmux_screen& s = *screen;
    s.type("ab");
    ASSERT_TRUE(row_is(20, "> ab"));
    // DC and IC are tmux's names for Delete and Insert. The "c" typed after these keys shows that
    // they have been handled, and that none left a character in the line or took one away.
    s.keys({"Tab", "Left", "Right", "DC", "IC", "F1", "C-b", "Escape"});
    s.type("c");
    ASSERT_TRUE(row_is(20, "> abc"));
    EXPECT_EQ(s.row(12), "");
    EXPECT_EQ(s.row(0), STATUS);
}

TEST_F(Dorlink, LongLineWrapsInTheInputArea) {
    start();
    tmux_screen& s = *screen;
    s.type(std::string(200, 'a'));
    // The 200 letters fill 78 columns after the prompt, then 80, which leaves 42 for the third
    // row. That row is completed last, so waiting for it makes the two above it ready to read.
    ASSERT_TRUE(row_is(22, std::string(42, 'a')));
    EXPECT_EQ(s.row(20), "> " + std::string(78, 'a'));
    EXPECT_EQ(s.row(21), std::string(80, 'a'));
    EXPECT_TRUE(s.wait_until([&] { return cursor_at(s, 22, 42); }));
}

TEST_F(Dorlink, PageKeysScrollTheOutputPaneWithTheLabel) {
    start();
    tmux_screen& s = *screen;
    // 2 lines of greeting and 20 of "not connected": 22 lines in a pane of 9 rows.
    for (int i = 0; i < 20; i++) {
        s.type("x");
        s.keys({"Enter"});
    }
    // Row 10 held the greeting at the start, so the message there means that the pane has filled
    // and scrolled.
    ASSERT_TRUE(s.wait_until([&] {
        const auto r = s.rows();
        return r[10] == NOT_CONNECTED && r[17] == NOT_CONNECTED && r[20] == ">";
    }));
    s.keys({"NPage"}); // live: nothing changes
    s.keys({"PPage"});
    ASSERT_TRUE(row_is(9, separator(80, " Output [scrolled - PgDn=live] ")));
    s.keys({"PPage"});
    // At offset 18 only the oldest four lines are left to show.
    ASSERT_TRUE(row_is(10, GREETING));
    // A page is 9 lines, so two PgUp give offset 18 and 22 - 18 = 4 lines remain: the greeting,
    // the host line and two messages in rows 10 to 13. Row 14 is therefore empty.
    EXPECT_EQ(s.row(11), NO_HOSTS);
    EXPECT_EQ(s.row(13), NOT_CONNECTED);
    EXPECT_EQ(s.row(14), "");
    EXPECT_TRUE(s.wait_until([&] { return cursor_at(s, 20, 2); }));
    // Two pages forward undo the two back, 18 - 9 - 9 = 0, and at offset 0 the separator loses its
    // label.
    s.keys({"NPage"});
    s.keys({"NPage"});
    ASSERT_TRUE(row_is(9, separator(80, " Output ")));
    EXPECT_EQ(s.row(17), NOT_CONNECTED);
    // In the live view the newest line stands in row 17 and the pane's last row stays blank.
    EXPECT_EQ(s.row(18), "");
    // Back to live, the next line has a row of its own.
    s.type("y");
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(20) == ">"; }));
    EXPECT_TRUE(row_is(17, NOT_CONNECTED));
    EXPECT_EQ(s.row(16), NOT_CONNECTED);
}

TEST_F(Dorlink, HomeAndEndLeaveAnEmptyMonitorPaneAlone) {
    start();
    tmux_screen& s = *screen;
    s.keys({"Home", "End"});
    // Shows that Home and End have been handled, so the rows read next are those after both keys.
    s.type("q");
    ASSERT_TRUE(row_is(20, "> q"));
    EXPECT_EQ(s.row(9), separator(80, " Output "));
    EXPECT_EQ(s.row(10), GREETING);
}

// The wait used to hand the resize key over only at the next keystroke, so the
// screen stayed broken after a resize until the user pressed a key.
TEST_F(Dorlink, ResizeRebuildsTheScreenWithoutAKeyPressed) {
    start();
    tmux_screen& s = *screen;
    s.type("kept");
    ASSERT_TRUE(row_is(20, "> kept"));

    // No key is sent between the resize and the checks, so the new layout can only come from the
    // resize itself.
    s.resize(100, 30);
    // 30 lines: monitor rows 1 to 11, " Output " row 12, output 13 to 24, input 26 to 29.
    ASSERT_TRUE(row_is(12, separator(100, " Output "))) << s.text();
    EXPECT_EQ(s.row(0), STATUS);
    EXPECT_EQ(s.row(13), GREETING);
    EXPECT_EQ(s.row(25), separator(100, " Input "));
    EXPECT_EQ(s.row(26), "> kept");
    EXPECT_TRUE(s.wait_until([&] { return cursor_at(s, 26, 6); }));

    s.resize(80, 24);
    ASSERT_TRUE(row_is(9, separator(80, " Output "))) << s.text();
    EXPECT_EQ(s.row(10), GREETING);
    EXPECT_EQ(s.row(19), separator(80, " Input "));
    EXPECT_EQ(s.row(20), "> kept");
    // The output pane still holds just its two opening lines: resizing twice added none.
    EXPECT_EQ(s.row(12), "");

    // The history and the line survive: Enter and Up still work.
    s.keys({"Enter"});
    ASSERT_TRUE(row_is(12, NOT_CONNECTED));
    s.keys({"Up"});
    EXPECT_TRUE(row_is(20, "> kept"));
}

TEST_F(Dorlink, ScrolledOffsetSurvivesAResize) {
    start();
    tmux_screen& s = *screen;
    // With the two opening lines this makes 14, more than the 9 rows of the pane, so that PgUp has
    // something to scroll to.
    for (int i = 0; i < 12; i++) {
        s.type("x");
        s.keys({"Enter"});
    }
    ASSERT_TRUE(s.wait_until([&] { return s.row(17) == NOT_CONNECTED && s.row(20) == ">"; }));
    s.keys({"PPage"});
    ASSERT_TRUE(row_is(9, separator(80, " Output [scrolled - PgDn=live] ")));
    s.resize(90, 26);
    // 26 lines: " Output " separator on row 10, still labelled as scrolled back.
    ASSERT_TRUE(row_is(10, separator(90, " Output [scrolled - PgDn=live] "))) << s.text();
}

TEST_F(Dorlink, TinyTerminalsDoNotEndTheProgram) {
    start("", 80, 24);
    tmux_screen& s = *screen;
    // Columns, then rows. The last size is the one the program started with, so that the layout
    // can be checked once the tiny ones are over.
    const int sizes[][2] = {{80, 8}, {20, 4}, {4, 2}, {1, 1}, {80, 24}};
    for (const auto& sz : sizes) {
        s.resize(sz[0], sz[1]);
        s.type("z");
        // The "z" gives Enter a line to send, so output is added at every size while the pane is
        // scrolled back. The label expected after the loop also shows that new output does not
        // return the pane to live.
        s.keys({"PPage", "Home", "Enter"});
        s.settle();
        ASSERT_TRUE(s.running()) << sz[0] << "x" << sz[1];
    }
    // PgUp was pressed on the way, so the output pane is scrolled back.
    ASSERT_TRUE(row_is(9, separator(80, " Output [scrolled - PgDn=live] "))) << s.text();
    EXPECT_EQ(s.row(0), STATUS);
    EXPECT_EQ(s.row(19), separator(80, " Input "));
}

TEST_F(Dorlink, TerminalWithoutColoursShowsDefaultColours) {
    start("", 80, 24, {"TERM=vt100"});
    tmux_screen& s = *screen;
    const std::vector<std::string> r = s.rows();
    EXPECT_EQ(r[0], STATUS);
    EXPECT_EQ(r[10], GREETING);
    EXPECT_EQ(r[11], NO_HOSTS);
    // One row of each part that has colours of its own in the layout test: status, separator,
    // greeting, host line and input. Here -1 means that no colour was set.
    for (int row_ : {0, 9, 10, 11, 20}) {
        SCOPED_TRACE(row_);
        EXPECT_EQ(s.style_at(row_, 1).fg, -1);
        EXPECT_EQ(s.style_at(row_, 1).bg, -1);
    }
}

TEST_F(Dorlink, CtrlAOpensTheMenuAndEscClosesIt) {
    start();
    tmux_screen& s = *screen;
    // Typed before the menu opens, to show that the unfinished line is still there after Escape.
    s.type("ab");
    s.keys({"C-a"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Dorlink Menu") == std::string::npos; }));
    EXPECT_TRUE(row_is(10, GREETING));
    EXPECT_TRUE(row_is(20, "> ab"));
    EXPECT_EQ(s.row(0), STATUS);
}

TEST(DorlinkCommandLine, EachCaseEndsWithItsStatusAndStreams) {
    const std::string usage = "Usage: dorlink [-c N | --view FILE | -h | -V]\n"
                              "  -c N, --connect N  auto-connect to host N\n"
                              "  --view FILE        show a session log, with no connection\n"
                              "  -h, --help         print this help and exit\n"
                              "  -V, --version      print the version and exit\n";
    struct Case {
        const char* args;
        const char* out; // standard output, or nullptr for the usage text
        std::string err; // standard error
        int status;
    };
    // Arguments are taken from left to right and the first that decides ends the run: "--help -x"
    // prints the help with status 0, "-x --help" fails with 2. An option that needs a number takes
    // whatever follows it, so "-c -h" is a bad number and not a call for help. The inner quotes in
    // "-c ' +1'" keep the leading space through the shell.
    const Case cases[] = {
        {"-h", nullptr, "", 0},
        {"--help", nullptr, "", 0},
        {"-c 1 -h", nullptr, "", 0},
        {"--help -x", nullptr, "", 0},
        {"-V", "dorlink 0.0.52\n", "", 0},
        {"--version", "dorlink 0.0.52\n", "", 0},
        {"-x --help", "", "dorlink: unknown option: \"-x\"\n" + usage, 2},
        {"--conect 1", "", "dorlink: unknown option: \"--conect\"\n" + usage, 2},
        {"-c", "", "dorlink: option -c needs a host number\n" + usage, 2},
        {"-c abc", "", "dorlink: option -c: not a host number: \"abc\"\n" + usage, 2},
        {"-c ' +1'", "", "dorlink: option -c: not a host number: \" +1\"\n" + usage, 2},
        {"-c -h", "", "dorlink: option -c: not a host number: \"-h\"\n" + usage, 2},
        {"--connect 1x", "", "dorlink: option --connect: not a host number: \"1x\"\n" + usage, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        temp_home home;
        // The captured streams go into a directory of their own, so that the listing of home at
        // the end shows only what dorlink wrote.
        temp_home streams;
        const std::string out = streams.path() + "/std";
        // Exactly these bytes: curses never started, so the screen was not touched.
        const std::string status =
            run_capture("HOME='" + home.path() + "' " + DORLINK_BINARY + " " + c.args + " >'" +
                        out + ".1' 2>'" + out + ".2' </dev/null; echo $?");
        // Both streams of dorlink go to files, so the text captured here is the line from echo
        // alone, such as "2\n".
        EXPECT_EQ(status, std::to_string(c.status) + "\n");
        EXPECT_EQ(run_capture("cat '" + out + ".1'"), c.out ? std::string(c.out) : usage);
        EXPECT_EQ(run_capture("cat '" + out + ".2'"), c.err);
        // Nothing was written into the home directory.
        EXPECT_EQ(run_capture("ls -A '" + home.path() + "'"), "");
    }
}

TEST(DorlinkCommandLine, HelpInATerminalLeavesTheScreenAsItWas) {
    temp_dir home{"dorlink-home"};
    // The text printed first would be gone from the top row if dorlink had cleared the screen. The
    // sleep keeps the terminal open while its rows are read.
    tmux_screen s("printf 'before\\n'; " + std::string(DORLINK_BINARY) + " -h; sleep 10", 80, 24,
                  {"HOME=" + home.path()});
    // This is the end of the last usage line, so the rows taken next hold the whole text.
    ASSERT_TRUE(s.wait_for("print the version and exit"));
    const std::vector<std::string> r = s.rows();
    EXPECT_EQ(r[0], "before");
    EXPECT_EQ(r[1], "Usage: dorlink [-c N | --view FILE | -h | -V]");
    EXPECT_EQ(r[2], "  -c N, --connect N  auto-connect to host N");
    EXPECT_EQ(r[3], "  --view FILE        show a session log, with no connection");
    EXPECT_EQ(r[4], "  -h, --help         print this help and exit");
    EXPECT_EQ(r[5], "  -V, --version      print the version and exit");
}

TEST(DorlinkTerminal, ADumbTerminalIsRefusedWithOneLineBeforeAnyConnection) {
    temp_dir home{"dorlink-home"};
    loopback::listener node;
    ASSERT_GE(node.fd, 0);
    // The -c 0 below names this host, so a connection would be tried if the terminal were
    // accepted.
    write_file(home.file(".ZAVDorlink.ini"),
               "[Host1]\nHost=127.0.0.1\nPort=" + node.port + "\nPath=Node\n");
    // In a terminal, as from a shell buffer that calls itself dumb.
    tmux_screen s(std::string(DORLINK_BINARY) + " -c 0; echo status $?; sleep 10", 80, 24,
                  {"HOME=" + home.path(), "TERM=dumb"});
    ASSERT_TRUE(s.wait_for("status ")) << s.text();
    const std::vector<std::string> r = s.rows();
    EXPECT_EQ(r[0], "dorlink: this terminal (TERM=dumb) cannot position the cursor");
    EXPECT_EQ(r[1], "status 1");
    // Nobody knocked at the node.
    pollfd p{node.fd, POLLIN, 0};
    // A listening socket becomes readable when a connection is queued. The status line has shown
    // that dorlink ended, so a poll with no wait is enough, and 0 means that nobody connected.
    EXPECT_EQ(poll(&p, 1, 0), 0);
    // The same to standard error alone, with nothing on standard output.
    const std::string err = home.file("err");
    // Standard error goes to the file, so "1\n" is the exit status with nothing from dorlink
    // before it.
    EXPECT_EQ(run_capture("HOME='" + home.path() + "' TERM=dumb " + DORLINK_BINARY + " 2>'" + err +
                          "' </dev/null; echo $?"),
              "1\n");
    EXPECT_EQ(read_file(err), "dorlink: this terminal (TERM=dumb) cannot position the cursor\n");
}

TEST(DorlinkTerminal, CommonTerminalTypesKeepWorking) {
    // Every type gets a new home and a new program, and runs the whole way: start, typing, menu,
    // and leaving with q.
    for (const char* term : {"vt100", "linux", "screen", "xterm"}) {
        SCOPED_TRACE(term);
        temp_dir home{"dorlink-home"};
        tmux_screen s(DORLINK_BINARY, 80, 24, {"HOME=" + home.path(), std::string("TERM=") + term});
        ASSERT_TRUE(s.wait_for(NO_HOSTS)) << s.text();
        EXPECT_EQ(s.row(0), STATUS);
        s.type("typed");
        EXPECT_TRUE(s.wait_until([&] { return s.row(20) == "> typed"; })) << s.text();
        s.keys({"C-a"});
        ASSERT_TRUE(s.wait_for("Dorlink Menu")) << s.text();
        s.keys({"q"});
        EXPECT_TRUE(s.wait_exit());
    }
}

TEST_F(Dorlink, ConnectWithoutHostsSaysThereIsNone) {
    start("-c 0");
    // The opening lines take rows 10 and 11, so the answer to -c is the next line, row 12.
    EXPECT_TRUE(row_is(12, "No host 0: 0 host(s) configured."));
    EXPECT_EQ(screen->style_at(12, 0).fg, RED);
    EXPECT_EQ(screen->row(0), STATUS);
}

TEST_F(Dorlink, NegativeConnectStartsWithoutConnecting) {
    // A negative number passes the option check, unlike "-h" in the same place, and brings neither
    // an error line nor a connection.
    start("-c -1");
    EXPECT_EQ(screen->row(12), "");
    EXPECT_EQ(screen->row(0), STATUS);
}

TEST_F(Dorlink, CountsTheHostsOfTheSettingsFile) {
    write_hosts(home, 3);
    start("", 80, 24, {}, "Loaded 3 host(s). Ctrl+A then C to connect.");
    tmux_screen& s = *screen;
    EXPECT_EQ(s.row(10), GREETING);
    EXPECT_EQ(s.row(11), "Loaded 3 host(s). Ctrl+A then C to connect.");
    // White and not bold, where the line for no hosts is yellow: the colour depends on the count.
    EXPECT_EQ(s.style_at(11, 0).fg, WHITE);
    EXPECT_FALSE(s.style_at(11, 0).bold);
}

TEST_F(Dorlink, ConnectToAHostBeyondTheTableSaidNothing) {
    write_hosts(home, 2);
    // Two hosts have the numbers 0 and 1, so 7 is out of range. It is answered with a red line in
    // the output pane, and the program stays open for typing.
    start("-c 7", 80, 24, {}, "Loaded 2 host(s). Ctrl+A then C to connect.");
    tmux_screen& s = *screen;
    ASSERT_TRUE(row_is(12, "No host 7: 2 host(s) configured.")) << s.text();
    EXPECT_EQ(s.style_at(12, 0).fg, RED);
    EXPECT_FALSE(s.style_at(12, 0).bold);
    s.type("q");
    ASSERT_TRUE(row_is(20, "> q"));
    EXPECT_EQ(s.row(0), STATUS);
}

TEST_F(Dorlink, F10OpensTheMenuForTerminalsWhoseMultiplexerTakesCtrlA) {
    start();
    tmux_screen& s = *screen;
    // The same menu as with Ctrl+A, and Escape closes it in the same way.
    s.keys({"F10"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu")) << s.text();
    s.keys({"Escape"});
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Dorlink Menu") == std::string::npos; }));
    EXPECT_TRUE(row_is(10, GREETING));
}
