// The real dorlink against the simulated node: searching the output pane
// with n and N, and a session log that dorlink recorded, viewed again with
// --view and compared with what the live session showed.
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

namespace {

using namespace std::chrono_literals;

constexpr int WHITE = 7, YELLOW = 3, CYAN = 6;

const std::string PROMPT = "SIMNOD:Q0SIM-2}";

// Columns 0 to 39 of a row drawn in reverse video, as '^' and ' '.
std::string reversed(tmux_screen& s, int r) {
    std::string m;
    for (int x = 0; x < 40; x++) m += s.style_at(r, x).reverse ? '^' : ' ';
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

// The last row of the screen that holds text, or -1.
int row_holding(const std::vector<std::string>& rows, const std::string& text) {
    for (int i = static_cast<int>(rows.size()) - 1; i >= 0; i--)
        if (rows[static_cast<size_t>(i)].find(text) != std::string::npos) return i;
    return -1;
}

// dorlink with one host, the simulated node, in a working directory of its
// own (for the session logs) and a home of its own (the settings file).
class NodeSession : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.path().empty());
        home = root.file("home");
        work = root.file("work");
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        // The port list closed by "|" and 0xFE: the log holds no block
        // boundaries, and an unclosed port list would run into the bytes
        // logged after it (the line typed next) up to the next line end.
        node = std::make_unique<simnode_process>(
            SIMNODE_BINARY, std::vector<std::string>{"--account", "q8sim:secret", "--interval",
                                                     "100", "--seed", "7", "--portlist-closed"});
        ASSERT_TRUE(node->ok());
        settings = "[Host1]\nHost=127.0.0.1\nPort=" + node->port_text() +
                   "\nUserName=q8sim\nPassword=secret\nPath=SimNode\n";
        ASSERT_TRUE(write_file(home + "/.ZAVDorlink.ini", settings));
    }
    void TearDown() override {
        screen.reset();
        if (node) node->stop();
    }
    void start(const std::string& args, int rows) {
        const std::string cmd =
            "sh -c \"cd '" + work + "' && exec '" DORLINK_BINARY "' " + args + "\"";
        screen =
            std::make_unique<tmux_screen>(cmd, 80, rows, std::vector<std::string>{"HOME=" + home});
    }
    void send_line(const std::string& text) {
        screen->type(text);
        screen->keys({"Enter"});
    }
    std::vector<std::string> logs() {
        std::vector<std::string> v;
        for (const std::string& n : dir_entries(work))
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".log") == 0) v.push_back(n);
        return v;
    }
    temp_dir root{"dorlink-search-view"};
    std::string home, work, settings;
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<tmux_screen> screen;
};

} // namespace

// Output pane rows 10 to 18 on 80x24, the separator above it at row 9, the
// input area from row 20.
TEST_F(NodeSession, SearchFindsStepsWithNAndShiftNAndMisses) {
    start("-c 0", 24);
    tmux_screen& s = *screen;
    ASSERT_TRUE(s.wait_for(PROMPT)) << s.text();
    for (const std::string line : {"alpha one", "ALPHA two", "f1", "f2", "f3"}) {
        send_line(line);
        ASSERT_TRUE(s.wait_for("Echo: " + line)) << s.text();
    }
    // Each line: its echo, the node's answer and the node's prompt; the row
    // below stays for the line that comes next.
    ASSERT_TRUE(s.wait_until([&] { return s.row(17) == PROMPT && s.row(16) == "Echo: f3"; }))
        << s.text();

    s.keys({"C-a", "s"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(20) == "Search:"; })) << s.text();
    s.type("Alpha");
    s.keys({"Enter"});
    // The newest match is the last line shown, its letters in reverse video.
    ASSERT_TRUE(s.wait_until([&] { return s.row(18) == "Echo: ALPHA two"; })) << s.text();
    EXPECT_EQ(reversed(s, 18), "      ^^^^^");
    EXPECT_NE(s.row(9).find("scrolled"), std::string::npos);
    EXPECT_EQ(s.row(20), "Search: Alpha");
    EXPECT_EQ(s.row(23), "n=older  N=newer  Esc=leave");

    s.keys({"n"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(18) == "> ALPHA two"; })) << s.text();
    EXPECT_EQ(reversed(s, 18), "  ^^^^^");
    s.keys({"n"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(18) == "Echo: alpha one"; })) << s.text();
    EXPECT_EQ(reversed(s, 18), "      ^^^^^");
    s.keys({"n"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(18) == "> alpha one"; })) << s.text();
    // Past the oldest match the view stays.
    s.keys({"n"});
    ASSERT_TRUE(s.wait_for("No older match.")) << s.text();
    EXPECT_EQ(s.row(18), "> alpha one");
    s.keys({"N"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(18) == "Echo: alpha one"; })) << s.text();
    EXPECT_EQ(s.row(23), "n=older  N=newer  Esc=leave");

    // Esc leaves the search with the view where it is; PgDn goes back to live.
    s.keys({"Escape"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(20) == ">"; })) << s.text();
    EXPECT_EQ(s.row(18), "Echo: alpha one");
    EXPECT_EQ(reversed(s, 18), "");
    s.keys({"NPage", "NPage"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(9).find("scrolled") == std::string::npos; }));

    s.keys({"C-a", "s"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(20) == "Search:"; }));
    s.type("zebra");
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("Not found: zebra")) << s.text();
    const std::vector<std::string> r = s.rows();
    const auto at = std::find(r.begin(), r.end(), "Not found: zebra") - r.begin();
    EXPECT_EQ(s.style_at(static_cast<int>(at), 0).fg, YELLOW);
    EXPECT_EQ(s.row(20), ">");
}

// On 80x40: the monitor pane is rows 1 to 16, the output pane rows 18 to 34.
TEST_F(NodeSession, ALogRecordedLiveIsViewedAsItWasShown) {
    start("-c 0", 40);
    tmux_screen& s = *screen;
    ASSERT_TRUE(s.wait_for(PROMPT)) << s.text();
    // The log is switched on first, then the connection made again, so that
    // the log holds a whole session: port list, greeting, text and frames.
    s.keys({"C-a", "l"});
    ASSERT_TRUE(s.wait_for("[Logging ON")) << s.text();
    ASSERT_EQ(logs().size(), 1u);
    const std::string log = logs()[0];
    s.keys({"C-a", "d"});
    ASSERT_TRUE(s.wait_for("*** Disconnected")) << s.text();
    s.keys({"C-a", "c"});
    const auto logged = [&](const std::string& needle) {
        return s.wait_until(
            [&] { return read_file(work + "/" + log).find(needle) != std::string::npos; });
    };
    ASSERT_TRUE(logged("Type HELP for the commands")) << s.text();
    send_line("HELP");
    ASSERT_TRUE(logged("Anything else is echoed back.\r" + PROMPT + "\r")) << s.text();
    ASSERT_TRUE(
        s.wait_until([&] { return count_of(read_file(work + "/" + log), "\xFE") >= 30; }, 20s));
    node->stop();
    ASSERT_TRUE(s.wait_for("*** Server closed connection ***")) << s.text();
    s.settle();
    const std::vector<std::string> live = s.rows();
    std::vector<std::vector<cell_style>> live_style(live.size());
    for (size_t y = 0; y < live.size(); y++)
        for (int x = 0; x < 80; x++) live_style[y].push_back(s.style_at(static_cast<int>(y), x));
    s.keys({"C-a", "q"});
    ASSERT_TRUE(s.wait_exit());
    const std::string log_bytes = read_file(work + "/" + log);

    start("--view '" + log + "'", 40);
    tmux_screen& v = *screen;
    ASSERT_TRUE(v.wait_for("Viewing " + log)) << v.text();
    v.settle();
    const std::vector<std::string> viewed = v.rows();
    // The status line, cut at the right edge as every status line is.
    EXPECT_EQ(viewed[0],
              std::string(" Dorlink v0.0.52 | Viewing " + log + " | Mon:ON | Ctrl+A=Menu", 0, 80));
    // A line that names the user's callsign (Q8SIM) was highlighted live, in
    // reverse video; a viewed log has no connection and so no user name.
    const auto same_cells = [&](int live_row, int view_row) {
        const bool highlighted =
            live[static_cast<size_t>(live_row)].find("Q8SIM") != std::string::npos;
        for (int x = 0; x < 80; x++) {
            const cell_style a = live_style[static_cast<size_t>(live_row)][static_cast<size_t>(x)];
            const cell_style b = v.style_at(view_row, x);
            if (a.fg != b.fg || a.bold != b.bold) return false;
            if (!b.reverse &&
                a.reverse != (highlighted &&
                              x < static_cast<int>(live[static_cast<size_t>(live_row)].size())))
                return false;
        }
        return true;
    };
    // The monitor pane: the newest frames, text and colours alike.
    for (int y = 1; y <= 16; y++) {
        SCOPED_TRACE("monitor row " + std::to_string(y));
        EXPECT_EQ(viewed[static_cast<size_t>(y)], live[static_cast<size_t>(y)]);
        EXPECT_TRUE(same_cells(y, y));
    }
    // The output pane from the greeting of the logged connection on: the
    // node's lines alike; the typed line, which the log does not tell from
    // the node's text, is plain text instead of the bold cyan echo.
    const std::string welcome = "Welcome to SIMNOD, a simulated packet node (Q0SIM-2).";
    const auto last_row = [](const std::vector<std::string>& rows, const std::string& text) {
        for (int y = 34; y >= 18; y--)
            if (rows[static_cast<size_t>(y)] == text) return y;
        return -1;
    };
    const int lw = last_row(live, welcome);
    const int vw = last_row(viewed, welcome);
    ASSERT_GE(lw, 18) << s.text();
    ASSERT_GE(vw, 18) << v.text();
    EXPECT_EQ(v.style_at(vw, 0).fg, YELLOW);
    int compared = 0;
    for (int l = lw, w = vw; l <= 34 && live[static_cast<size_t>(l)] != ""; l++, w++) {
        SCOPED_TRACE("live row " + std::to_string(l));
        ASSERT_LE(w, 34);
        if (live[static_cast<size_t>(l)] == "> HELP") {
            EXPECT_EQ(live_style[static_cast<size_t>(l)][0].fg, CYAN);
            EXPECT_EQ(viewed[static_cast<size_t>(w)], "HELP");
            EXPECT_EQ(v.style_at(w, 0).fg, WHITE);
            continue;
        }
        EXPECT_EQ(viewed[static_cast<size_t>(w)], live[static_cast<size_t>(l)]);
        EXPECT_TRUE(same_cells(l, w));
        compared++;
    }
    EXPECT_GE(compared, 9); // greeting, prompt, the help text and the prompt after it

    // The port names came with the logged connection.
    v.keys({"C-a", "m"});
    ASSERT_TRUE(v.wait_for("Monitor Options")) << v.text();
    v.keys({"Tab"});
    ASSERT_TRUE(v.wait_for("Port Selection")) << v.text();
    EXPECT_TRUE(v.wait_for("UHF 9600")) << v.text();
    v.keys({"Escape"});
    v.settle();

    // Searchable like a live session.
    v.keys({"C-a", "s"});
    ASSERT_TRUE(v.wait_until([&] { return v.row(36) == "Search:"; })) << v.text();
    v.type("echoed back");
    v.keys({"Enter"});
    ASSERT_TRUE(v.wait_until([&] { return v.row(39) == "n=older  N=newer  Esc=leave"; }));
    const int hit = last_row(v.rows(), "Anything else is echoed back.");
    ASSERT_GE(hit, 18) << v.text();
    EXPECT_EQ(reversed(v, hit), std::string(17, ' ') + std::string(11, '^'));
    v.keys({"Escape", "NPage", "NPage"});
    ASSERT_TRUE(v.wait_until([&] { return v.row(17).find("scrolled") == std::string::npos; }));

    // No connection, nothing written.
    for (const std::string key : {"c", "l", "o"}) {
        SCOPED_TRACE(key);
        const size_t before = count_of(v.text(), "Not while viewing a log");
        v.keys({"C-a", key});
        EXPECT_TRUE(v.wait_until([&] {
            return count_of(v.text(), "Not while viewing a log") > before;
        })) << v.text();
    }
    v.keys({"C-a", "q"});
    ASSERT_TRUE(v.wait_exit());
    EXPECT_EQ(v.exit_status(), 0);
    EXPECT_EQ(logs(), std::vector<std::string>{log});
    EXPECT_EQ(read_file(work + "/" + log), log_bytes);
    EXPECT_EQ(read_file(home + "/.ZAVDorlink.ini"), settings);
    EXPECT_EQ(dir_entries(home), std::vector<std::string>{".ZAVDorlink.ini"});
}

TEST(ViewCommandLine, AMissingFileEndsWithOneLineAndStatus1BeforeTheScreen) {
    temp_dir dir{"dorlink-view"};
    const std::string missing = dir.file("missing.log");
    const std::string out = run_capture("'" DORLINK_BINARY "' --view '" + missing + "' 2>'" +
                                        dir.file("err") + "' </dev/null; echo status $?");
    EXPECT_EQ(out, "status 1\n"); // nothing on standard output: the screen was never touched
    EXPECT_EQ(read_file(dir.file("err")),
              "dorlink: cannot open " + missing + ": No such file or directory\n");
    const std::string dir_out = run_capture("'" DORLINK_BINARY "' --view '" + dir.path() +
                                            "' 2>&1 </dev/null; echo status $?");
    EXPECT_EQ(dir_out, "dorlink: cannot read " + dir.path() + ": Is a directory\nstatus 1\n");
}

// A file name can hold anything: an escape sequence that sets the terminal's
// title, a character that turns the text around it right to left. Neither
// may reach the terminal, from the screen or from standard error.
TEST(ViewFileNames, ReachTheTerminalWithTheirControlsAsPlaceholders) {
    temp_dir dir{"dorlink-view"};
    const std::string controls = "\x1b]0;PWNED\x07\xe2\x80\xae";
    struct Case {
        const char* what;
        std::string name; // in dir
        bool exists;
        std::string shown; // the name as the screen shows it
    } cases[] = {
        {"missing file, on standard error", "x" + controls + ".log", false, "x?]0;PWNED??.log"},
        {"viewed file, in the status line", "y" + controls + ".log", true, "y?]0;PWNED??.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(c.name);
        if (c.exists) {
            ASSERT_TRUE(write_file(path, "hello from the log\r"));
        }
        ASSERT_TRUE(write_file(dir.file("name"), path));
        const std::string go = dir.file("go");
        const std::string piped = dir.file("piped");
        unlink(go.c_str());
        unlink(piped.c_str());
        // The program starts once the pane's bytes are piped to the file.
        ASSERT_TRUE(write_file(dir.file("run.sh"),
                               "for i in $(seq 200); do [ -e '" + go +
                                   "' ] && break; sleep 0.05; done\n'" DORLINK_BINARY
                                   "' --view \"$(cat '" +
                                   dir.file("name") + "')\"\necho status $?\nsleep 10\n"));
        tmux_screen s("sh '" + dir.file("run.sh") + "'", 120, 24, {"HOME=" + dir.path()});
        s.pipe_output(piped);
        ASSERT_TRUE(write_file(go, ""));
        if (c.exists) {
            ASSERT_TRUE(s.wait_for("hello from the log")) << s.text();
            ASSERT_TRUE(s.wait_for(c.shown)) << s.text();
            EXPECT_EQ(s.row(0).find(" | Viewing " + dir.path() + "/" + c.shown), 16u) << s.row(0);
            s.keys({"C-a", "q"});
        }
        ASSERT_TRUE(s.wait_for("status ")) << s.text();
        if (!c.exists) {
            EXPECT_EQ(s.row(0), "dorlink: cannot open " + dir.path() + "/" + c.shown +
                                    ": No such file or directory");
        }
        const std::string bytes = read_file(piped);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
        EXPECT_EQ(bytes.find("\xe2\x80\xae"), std::string::npos);
        if (!c.exists) {
            EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
        }
        EXPECT_EQ(s.text().find("\xe2\x80\xae"), std::string::npos);
        EXPECT_NE(s.title(), "PWNED");
    }
}

// Letter case as the locale has it: the final sigma typed finds the capital
// sigma stored, which no table of letters had.
TEST(ViewSearch, FinalSigmaTypedFindsTheCapitalSigma) {
    temp_dir dir{"dorlink-view"};
    const std::string log = dir.file("greek.log");
    ASSERT_TRUE(write_file(log, "first line\rKALHMERA \xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3\r"
                                "last line\r"));
    tmux_screen s("'" DORLINK_BINARY "' --view '" + log + "'", 80, 24,
                  {"HOME=" + dir.path(), "LC_ALL=C.UTF-8"});
    ASSERT_TRUE(s.wait_for("last line")) << s.text();
    s.keys({"C-a", "s"});
    ASSERT_TRUE(s.wait_for("Search:")) << s.text();
    s.type("\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82"); // σοφος
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("n=older  N=newer")) << s.text();
    const int row = row_holding(s.rows(), "KALHMERA");
    ASSERT_GE(row, 0) << s.text();
    EXPECT_EQ(reversed(s, row), std::string(9, ' ') + std::string(5, '^'));
    s.keys({"C-a", "q"});
    EXPECT_TRUE(s.wait_exit());
}

// The viewer kept only the Scrollback setting's 500 lines: the start of a
// longer log could be neither scrolled to nor found.
TEST(ViewWholeLog, TheFirstLineOfA3000LineLogIsReachedWithPgUpAndFoundBySearch) {
    temp_dir dir{"dorlink-view"};
    const std::string log = dir.file("long.log");
    std::string text;
    for (int i = 1; i <= 3000; i++) text += "log line " + std::to_string(i) + "\r";
    ASSERT_TRUE(write_file(log, "the very first line\r" + text));
    tmux_screen s("'" DORLINK_BINARY "' --view '" + log + "'", 80, 24, {"HOME=" + dir.path()});
    ASSERT_TRUE(s.wait_for("log line 3000")) << s.text();
    // Pages of 9 rows: 3001 lines back is 334 pages, and a few more stay at the top.
    s.key_times("PPage", 340);
    ASSERT_TRUE(s.wait_until([&] { return s.row(10) == "the very first line"; })) << s.text();
    // Back to live, and the search finds it from there.
    s.key_times("NPage", 340);
    ASSERT_TRUE(s.wait_until([&] { return s.row(17) == "log line 3000"; })) << s.text();
    s.keys({"C-a", "s"});
    ASSERT_TRUE(s.wait_for("Search:")) << s.text();
    s.type("VERY FIRST");
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("n=older  N=newer")) << s.text();
    const int row = row_holding(s.rows(), "the very first line");
    ASSERT_GE(row, 10) << s.text();
    EXPECT_EQ(reversed(s, row), "    ^^^^^^^^^^");
    EXPECT_EQ(s.text().find("Not found"), std::string::npos);
    s.keys({"C-a", "q"});
    EXPECT_TRUE(s.wait_exit());
}

// --view /dev/zero spun a core for good with nothing on screen; --view FIFO
// waited in open() for a writer. Both now reach the screen, and Ctrl+A Q
// ends them; a pipe that never ends is left with Ctrl+C.
TEST(ViewWhatNeverEnds, DevZeroStopsAtTheLimitAFifoOpensAndCtrlCEndsAWaitingPipe) {
    temp_dir dir{"dorlink-view"};
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string file;
        bool cut; // the limit's notice
    } cases[] = {
        {"/dev/zero", "/dev/zero", true},
        {"a FIFO nobody writes to", fifo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Under an alarm: a viewer that never comes back is ended, and the test says so.
        tmux_screen s("timeout --foreground -s KILL 60 '" DORLINK_BINARY "' --view '" + c.file +
                          "'; echo status $?; sleep 10",
                      120, 24, {"HOME=" + dir.path()});
        ASSERT_TRUE(s.wait_for("Viewing " + c.file, std::chrono::seconds(40))) << s.text();
        if (c.cut) {
            EXPECT_TRUE(s.wait_for("Log cut: the viewer shows at most 128 MiB")) << s.text();
        }
        s.keys({"C-a", "q"});
        ASSERT_TRUE(s.wait_for("status ")) << s.text();
        EXPECT_NE(s.text().find("status 0"), std::string::npos) << s.text();
    }
    // A pipe whose writer never writes: the viewer waits for it, and Ctrl+C
    // ends the program as everywhere else.
    // The shell's own trap keeps it alive to tell the status; its children
    // take Ctrl+C as they would from a prompt.
    tmux_screen s("sh -c \"trap true INT; sleep 60 | '" DORLINK_BINARY
                  "' --view /dev/stdin; echo status \\$?; sleep 10\"",
                  80, 24, {"HOME=" + dir.path()});
    // Ctrl+C may come as soon as the program is there: it ends it, reading or not.
    ASSERT_TRUE(s.wait_until([&] {
        return run_capture("pgrep -x dorlink -s $(ps -o sid= " + std::to_string(s.pid()) + ")") !=
               "";
    }));
    s.keys({"C-c"});
    ASSERT_TRUE(s.wait_for("status ")) << s.text();
    EXPECT_NE(s.text().find("status 130"), std::string::npos) << s.text();
}

// On 80x14 the output pane has four rows. A search that found nothing said
// so only in the output pane, out of sight while it was scrolled back; a
// match near the start of a long wrapped line ending the view was scrolled
// off the top, and nothing on screen was in reverse video.
TEST(ViewSearch, OnASmallPaneTheAnswerAndTheMatchAreOnScreen) {
    temp_dir dir{"dorlink-view"};
    const std::string log = dir.file("small.log");
    std::string text = "the first line\r";
    text += "xx needle " + std::string(390, 'w') + "\r";
    for (int i = 1; i <= 30; i++) text += "later line " + std::to_string(i) + "\r";
    ASSERT_TRUE(write_file(log, text));
    tmux_screen s("'" DORLINK_BINARY "' --view '" + log + "'", 80, 14, {"HOME=" + dir.path()});
    ASSERT_TRUE(s.wait_for("later line 30")) << s.text();
    // The output pane's rows lie between the two separators.
    const std::vector<std::string> r = s.rows();
    int top = -1, bottom = -1;
    for (int i = 0; i < static_cast<int>(r.size()); i++)
        if (r[static_cast<size_t>(i)].find("\u2500") != std::string::npos)
            (top < 0 ? top : bottom) = i;
    ASSERT_GE(top, 0) << s.text();
    ASSERT_GT(bottom, top + 1) << s.text();
    const auto reversed_cells = [&] {
        int n = 0;
        for (int y = top + 1; y < bottom; y++)
            for (int x = 0; x < 80; x++) n += s.style_at(y, x).reverse ? 1 : 0;
        return n;
    };

    s.keys({"PPage"});
    ASSERT_TRUE(s.wait_for("scrolled")) << s.text();
    s.keys({"C-a", "s"});
    ASSERT_TRUE(s.wait_for("Search:")) << s.text();
    s.type("zebra");
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(13) == "Not found: zebra"; })) << s.text();
    EXPECT_EQ(s.row(10), ">");
    // The next key takes the note away.
    s.keys({"NPage"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(13) == ""; })) << s.text();

    s.keys({"C-a", "s"});
    ASSERT_TRUE(s.wait_for("Search:")) << s.text();
    s.type("NEEDLE");
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("n=older  N=newer")) << s.text();
    ASSERT_TRUE(s.wait_until([&] {
        s.rows();
        return reversed_cells() == 6;
    })) << s.text();
    const int row = row_holding(s.rows(), "xx needle w");
    ASSERT_GT(row, top) << s.text();
    EXPECT_EQ(reversed(s, row), "   ^^^^^^");
    s.keys({"C-a", "q"});
    EXPECT_TRUE(s.wait_exit());
}
