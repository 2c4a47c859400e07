// The real dorlink connecting to the simulated node, in a terminal read back as
// a person sees it, with the bytes that reach the node recorded by the node.
#include "loopback.h"
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <fstream>

#include <chrono>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

namespace {

constexpr int RED = 1, GREEN = 2, YELLOW = 3, CYAN = 6, WHITE = 7;
constexpr int COLS = 100, ROWS = 40;
// The layout of a 100x40 terminal with the monitor pane shown.
constexpr int MON_FIRST = 1, MON_LAST = 16, OUT_FIRST = 18, OUT_LAST = 34;

const std::string BS4 = "\\\\\\\\"; // the four backslash bytes that open the command
const std::string DEFAULT_COMMAND = BS4 + "ffff 1 1 0 1 1 0 1\r";
const std::string NOT_CONNECTED_STATUS = " Dorlink v0.0.52 | Not connected | Mon:ON | Ctrl+A=Menu";

double seconds_since(steady::time_point t0) {
    return std::chrono::duration<double>(steady::now() - t0).count();
}

struct host_keys {
    std::string port;
    std::string user = "Q8ABC";
    std::string password = "secret";
    std::string name = "Sim Node";
    std::string host = "127.0.0.1";
};

// A settings file with the given "[Session 1]" lines and hosts.
std::string settings(const std::string& session_lines, const std::vector<host_keys>& hosts) {
    std::string s = "[Session 1]\n" + session_lines;
    for (size_t i = 0; i < hosts.size(); i++) {
        const host_keys& h = hosts[i];
        s += "\n[Host" + std::to_string(i + 1) + "]\nHost=" + h.host + "\nPort=" + h.port +
             "\nUserName=" + h.user + "\nPassword=" + h.password + "\nPath=" + h.name + "\n";
    }
    return s;
}

// The first row from `first` to `last` that begins with `text`, or -1.
int row_starting(tmux_screen& s, const std::string& text, int first = 0, int last = ROWS - 1) {
    const std::vector<std::string> rows = s.rows();
    for (int r = first; r <= last && r < static_cast<int>(rows.size()); r++)
        if (rows[r].compare(0, text.size(), text) == 0) return r;
    return -1;
}

class Connection : public testing::Test {
  protected:
    // Starts dorlink with the settings file and the arguments, in a 100x40 terminal.
    void start(const std::string& ini, const std::string& args = "-c 0") {
        write_file(home.file(".ZAVDorlink.ini"), ini);
        screen = std::make_unique<tmux_screen>(std::string(DORLINK_BINARY) + " " + args, COLS, ROWS,
                                               std::vector<std::string>{"HOME=" + home.path()});
    }
    std::unique_ptr<simnode_process> node(const std::vector<std::string>& args = {}) {
        auto n = std::make_unique<simnode_process>(SIMNODE_BINARY, args);
        EXPECT_TRUE(n->ok()) << "the simulated node did not start";
        return n;
    }
    // Expects the row that begins with `text` in the output pane to have the colour
    // (and boldness) given, in its first cell; returns the row.
    int expect_out_line(const std::string& text, int fg, bool bold) {
        EXPECT_TRUE(screen->wait_until([&] {
            return row_starting(*screen, text, OUT_FIRST, OUT_LAST) >= 0;
        })) << "no output row begins with "
            << text << "\n"
            << screen->text();
        const int r = row_starting(*screen, text, OUT_FIRST, OUT_LAST);
        if (r < 0) return r;
        EXPECT_EQ(screen->style_at(r, 0).fg, fg) << text;
        EXPECT_EQ(screen->style_at(r, 0).bold, bold) << text;
        return r;
    }
    temp_dir home{"dorlink-home"};
    std::unique_ptr<tmux_screen> screen;
};

} // namespace

TEST_F(Connection, TheNodeReceivesExactlyTheLoginTheCommandAndTheTypedLine) {
    struct Case {
        const char* name;
        std::string session_lines;
        std::string user, password;
        std::string expect; // everything the node receives before the typed line
        std::string notice;
    };
    const Case cases[] = {
        {"user and password, default monitor settings", "", "Q8ABC", "secret",
         "Q8ABC\rsecret\rZAVDorlink\r" + DEFAULT_COMMAND, "[Auto-login: Q8ABC]"},
        {"empty password", "", "Q8ABC", "", "Q8ABC\r\rZAVDorlink\r" + DEFAULT_COMMAND,
         "[Auto-login: Q8ABC]"},
        {"empty user name: no login line, the command all the same", "", "", "secret",
         DEFAULT_COMMAND, "[No credentials - manual login required]"},
        {"settings in lowercase hex: bit 31 of the mask, a flag of -1",
         "MTX=-1\nMCOM=0\nMonNODES=1\nMONColour=0\nPortMask=-2147483638\nMUIONLY=0\n", "q0xyz",
         "pw", "q0xyz\rpw\rZAVDorlink\r" + BS4 + "8000000a ffffffff 0 1 0 0 0 1\r",
         "[Auto-login: q0xyz]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = node();
        ASSERT_TRUE(n->ok());
        host_keys h;
        h.port = n->port_text();
        h.user = c.user;
        h.password = c.password;
        start(settings(c.session_lines, {h}));
        expect_out_line(c.notice, YELLOW, false);
        ASSERT_TRUE(n->wait_recorded(c.expect)) << n->recorded();
        // Keys typed right after the connect are read at once.
        screen->type("abc");
        screen->keys({"Enter"});
        ASSERT_TRUE(n->wait_recorded(c.expect + "abc\r")) << n->recorded();
        expect_out_line("> abc", CYAN, true);
        screen->settle();
        EXPECT_EQ(n->recorded(), c.expect + "abc\r") << "nothing else is sent";
        screen.reset();
    }
}

TEST_F(Connection, ShowsEachStepTheSessionTheMonitorAndTheServerClosing) {
    auto n = node({"--interval", "150"});
    ASSERT_TRUE(n->ok());
    host_keys h;
    h.port = n->port_text();
    start(settings("", {h}));
    tmux_screen& s = *screen;

    const int connecting =
        expect_out_line("Connecting to 127.0.0.1:" + h.port + "...", YELLOW, false);
    const int connected = expect_out_line("Connected to Sim Node", GREEN, true);
    const int login = expect_out_line("[Auto-login: Q8ABC]", YELLOW, false);
    EXPECT_EQ(connected, connecting + 1);
    EXPECT_EQ(login, connected + 1);
    // The node's session text, in the colours its colour codes choose.
    expect_out_line("Type HELP for the commands, BYE to leave.", WHITE, false);
    expect_out_line("Welcome to SIMNOD", YELLOW, false);

    // Monitor frames in the monitor pane, and only there.
    ASSERT_TRUE(s.wait_until([&] {
        const std::vector<std::string> rows = s.rows();
        int frames = 0;
        for (int r = MON_FIRST; r <= MON_LAST; r++)
            if (rows[r].find(" Port=") != std::string::npos) frames++;
        return frames >= 3;
    })) << s.text();
    {
        const std::vector<std::string> rows = s.rows();
        for (int r = OUT_FIRST; r <= OUT_LAST; r++)
            EXPECT_EQ(rows[r].find(" Port="), std::string::npos) << "output row " << r;
        EXPECT_EQ(rows[0].rfind(" Dorlink v0.0.52 | Sim Node | 00:", 0), 0u) << rows[0];
        EXPECT_NE(rows[0].find(" | Mon:ON | Ctrl+A=Menu"), std::string::npos) << rows[0];
    }

    s.type("BYE");
    s.keys({"Enter"});
    expect_out_line("> BYE", CYAN, true);
    expect_out_line("73 de Q0SIM-2, goodbye.", WHITE, false);
    const int closed = expect_out_line("*** Server closed connection ***", RED, false);
    ASSERT_GT(closed, OUT_FIRST);
    EXPECT_EQ(s.rows()[closed - 1], "") << "the message stands on a line of its own";
    EXPECT_TRUE(s.wait_until([&] { return s.rows()[0] == NOT_CONNECTED_STATUS; })) << s.rows()[0];
    s.type("x");
    s.keys({"Enter"});
    expect_out_line("Not connected -- Ctrl+A to open menu.", YELLOW, false);
    EXPECT_TRUE(s.running());
}

TEST_F(Connection, EachFailureShowsConnectionFailedWithItsCauseAndNothingElse) {
    loopback::refusing_port refused;
    loopback::full_queue_listener full;
    struct Case {
        const char* name;
        std::string port;
        double at_least_s; // how long the attempt takes at least
        std::string shown; // the port as the host table keeps it (9 characters at most)
        std::string cause;
    };
    // The unknown case is a port that names no service on 127.0.0.1: a host
    // name that does not exist is never looked up.
    std::vector<Case> cases = {
        {"refused port", refused.port, 0, refused.port, "connection refused"},
        {"lookup of a service that does not exist", "nosuchservice", 0, "nosuchser",
         "unknown host or service"},
    };
    if (full.stalled())
        cases.push_back(
            {"no answer within 5 seconds", full.port(), 4.5, full.port(), "no answer within 5 s"});
    else
        ADD_FAILURE() << "could not fill a loopback accept queue; the time limit is untested";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_keys h;
        h.port = c.port;
        start(settings("", {h}));
        tmux_screen& s = *screen;
        const int connecting =
            expect_out_line("Connecting to 127.0.0.1:" + c.shown + "...", YELLOW, false);
        const auto t0 = steady::now();
        const std::string failure = "Connection failed: " + c.cause + ".";
        ASSERT_TRUE(s.wait_for("Connection failed", 20s)) << s.text();
        EXPECT_GE(seconds_since(t0), c.at_least_s);
        const int failed = expect_out_line(failure, RED, false);
        EXPECT_EQ(failed, connecting + 1);
        s.settle(500ms);
        const std::vector<std::string> rows = s.rows();
        if (failed >= 0) {
            EXPECT_EQ(rows[failed], failure) << "nothing more on the line";
        }
        for (int r = failed + 1; r <= OUT_LAST; r++) EXPECT_EQ(rows[r], "") << "output row " << r;
        EXPECT_EQ(rows[0], NOT_CONNECTED_STATUS);
        screen.reset();
    }
}

TEST_F(Connection, AHostWithoutANameShowsAsHostAndPortInTheMessageAndTheStatusLine) {
    for (int family : {AF_INET, AF_INET6}) {
        const std::string address = family == AF_INET ? "127.0.0.1" : "::1";
        SCOPED_TRACE(address);
        loopback::listener lst(8, family);
        if (lst.fd < 0) {
            ASSERT_EQ(family, AF_INET6) << "no IPv4 loopback listener";
            continue; // no IPv6 on this machine
        }
        host_keys h;
        h.host = address;
        h.port = lst.port;
        h.user = "";
        h.name = "";
        start(settings("", {h}));
        const std::string label =
            family == AF_INET ? address + ":" + lst.port : "[" + address + "]:" + lst.port;
        expect_out_line("Connected to " + label, GREEN, true);
        EXPECT_TRUE(screen->wait_until([&] {
            return screen->rows()[0].rfind(" Dorlink v0.0.52 | " + label + " | 00:", 0) == 0;
        })) << screen->rows()[0];
        screen.reset();
    }
}

TEST_F(Connection, PortListWaitEndsAsSoonAsThePortListArrives) {
    auto n = node();
    ASSERT_TRUE(n->ok());
    host_keys h;
    h.port = n->port_text();
    start(settings("", {h}));
    // The node answers the login with its port list; the client then reads
    // keys again at once, not 2 seconds after its command.
    ASSERT_TRUE(n->wait_recorded(DEFAULT_COMMAND)) << n->recorded();
    const auto t0 = steady::now();
    screen->type("now");
    screen->keys({"Enter"});
    ASSERT_TRUE(n->wait_recorded(DEFAULT_COMMAND + "now\r", 10s)) << n->recorded();
    EXPECT_LT(seconds_since(t0), 1.2);
}

// A node that never sends its port list holds no key back: the line typed
// right after the command reaches the node well before the 2 seconds that
// the client once waited for the list.
TEST_F(Connection, ASilentNodeHoldsNoKeysBack) {
    auto n = node({"--silent"});
    ASSERT_TRUE(n->ok());
    host_keys h;
    h.port = n->port_text();
    start(settings("", {h}));
    ASSERT_TRUE(n->wait_recorded(DEFAULT_COMMAND)) << n->recorded();
    const auto t0 = steady::now();
    screen->type("early");
    screen->keys({"Enter"});
    ASSERT_TRUE(n->wait_recorded(DEFAULT_COMMAND + "early\r", 10s)) << n->recorded();
    EXPECT_LT(seconds_since(t0), 1.75);
    expect_out_line("Connected to Sim Node", GREEN, true);
    EXPECT_TRUE(screen->running());
}

TEST_F(Connection, ConnectingWhileConnectedResetsThePortNames) {
    auto first = node({"--radio-ports", "1 VHF 1200|2 UHF 9600|3 HF 300"});
    auto second = node({"--silent"});
    ASSERT_TRUE(first->ok() && second->ok());
    host_keys a, b;
    a.port = first->port_text();
    a.name = "First";
    b.port = second->port_text();
    b.name = "Second";
    start(settings("", {a, b}));
    tmux_screen& s = *screen;
    expect_out_line("Welcome to SIMNOD", YELLOW, false);

    // Port Selection lists the names from the first node's port list.
    s.keys({"C-a"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu"));
    s.keys({"m"});
    ASSERT_TRUE(s.wait_for("Monitor Options"));
    s.keys({"Tab"});
    ASSERT_TRUE(s.wait_for("Port Selection"));
    EXPECT_TRUE(s.wait_for("VHF 1200")) << s.text();
    EXPECT_TRUE(s.wait_for("HF 300"));
    s.keys({"q"});
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Port Selection") == std::string::npos; }));

    // Connecting to the second host closes the first connection silently.
    s.keys({"C-a"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu"));
    s.keys({"c"});
    ASSERT_TRUE(s.wait_for("Select Host"));
    s.keys({"1"});
    ASSERT_TRUE(second->wait_recorded("Q8ABC\rsecret\rZAVDorlink\r" + DEFAULT_COMMAND));
    expect_out_line("Connected to Second", GREEN, true);
    EXPECT_TRUE(s.wait_until([&] {
        return s.rows()[0].rfind(" Dorlink v0.0.52 | Second | ", 0) == 0;
    })) << s.rows()[0];
    EXPECT_EQ(s.text().find("*** Disconnected"), std::string::npos);
    EXPECT_EQ(s.text().find("*** Server closed connection ***"), std::string::npos);

    s.keys({"C-a"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu"));
    s.keys({"m"});
    ASSERT_TRUE(s.wait_for("Monitor Options"));
    s.keys({"Tab"});
    ASSERT_TRUE(s.wait_for("Port Selection"));
    EXPECT_TRUE(s.wait_for("(connect to auto-detect ports)")) << s.text();
    EXPECT_TRUE(s.wait_for("Port 1"));
    EXPECT_EQ(s.text().find("VHF 1200"), std::string::npos) << s.text();
    s.keys({"q"});
}

TEST_F(Connection, WritingToAConnectionTheNodeDroppedDoesNotEndTheProgram) {
    // While a dialog is open nothing reads the socket, so the client does not
    // know yet that the node is gone: each toggle in Monitor Options sends the
    // trace options command into the dead connection (the first send draws a
    // reset, the second would raise a broken-pipe signal).
    auto n = node();
    ASSERT_TRUE(n->ok());
    host_keys h;
    h.port = n->port_text();
    start(settings("", {h}));
    tmux_screen& s = *screen;
    expect_out_line("Welcome to SIMNOD", YELLOW, false);
    s.keys({"C-a"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu"));
    s.keys({"m"});
    ASSERT_TRUE(s.wait_for("Monitor Options"));
    n->stop();
    for (int i = 0; i < 4; i++) {
        s.keys({"Space"});
        s.settle(100ms, 2s);
    }
    ASSERT_TRUE(s.running()) << "a write to the closed connection ended the program";
    s.keys({"q"});
    expect_out_line("*** Server closed connection ***", RED, false);
    EXPECT_TRUE(s.wait_until([&] { return s.rows()[0] == NOT_CONNECTED_STATUS; }));
    s.type("still here");
    s.keys({"Enter"});
    expect_out_line("Not connected -- Ctrl+A to open menu.", YELLOW, false);
    EXPECT_TRUE(s.running());
}

namespace {

// The stalled node, accepting in a thread of its own while dorlink connects
// from its process.
struct accepting_stalled_node {
    loopback::stalled_node node;
    std::thread accepter{[this] { node.accept_peer(20000); }};
    ~accepting_stalled_node() { accepter.join(); }
};

} // namespace

TEST_F(Connection, ANodeThatNeverReadsWhileAPastePastTheSendQueueNeverFreezesTheProgram) {
    accepting_stalled_node stalled;
    ASSERT_FALSE(stalled.node.port.empty());
    host_keys h;
    h.port = stalled.node.port;
    h.name = "Stalled";
    start(settings("", {h}));
    tmux_screen& s = *screen;
    expect_out_line("Connected to Stalled", GREEN, true);
    // Lines of 500 characters, pasted as a terminal pastes them, in pieces of
    // 256 KiB until a line is refused: the 1 MiB send queue and the socket
    // buffers between it and the node that never reads fill after a few MB.
    // Each piece ends with a marker left in the input line; the next piece
    // goes only once the marker shows, so the program has read all before it.
    // At most 10 MB (40 pieces) are offered.
    constexpr int PIECES = 40, LINES_PER_PIECE = 524;
    const std::string paste = home.path() + "/paste.txt";
    const std::string refused_text = "Send queue full: line not sent.";
    bool refused_seen = false;
    for (int piece = 0; piece < PIECES && !refused_seen; piece++) {
        {
            std::ofstream f(paste, std::ios::binary | std::ios::trunc);
            if (piece > 0) f << '\r'; // ends the marker line of the piece before
            for (int i = 0; i < LINES_PER_PIECE; i++) {
                const int n = piece * LINES_PER_PIECE + i;
                std::string line = "line " + std::to_string(n) + " ";
                line.resize(499, static_cast<char>('a' + n % 26));
                f << line << '\r';
            }
            f << "piece" << piece << "end";
        }
        s.paste_file(paste);
        // The terminal hands the paste over a byte at a time: slow in a sanitizer build.
        const std::string marker = "> piece" + std::to_string(piece) + "end";
        ASSERT_TRUE(s.wait_for(marker, 120s)) << "piece " << piece << "\n" << s.text();
        refused_seen = s.text().find(refused_text) != std::string::npos;
    }
    ASSERT_TRUE(refused_seen) << "10 MB pasted and no line was refused\n" << s.text();
    const int refused = row_starting(s, refused_text, OUT_FIRST, OUT_LAST);
    ASSERT_GE(refused, 0);
    EXPECT_EQ(s.style_at(refused, 0).fg, RED);
    // The keyboard is still read: Enter takes the marker line, and a word
    // typed after it reaches the input line.
    s.keys({"Enter"});
    s.type("zz9end");
    ASSERT_TRUE(s.wait_for("> zz9end", 400s)) << s.text();
    // The status clock keeps going.
    const std::string status = s.rows()[0];
    EXPECT_TRUE(s.wait_until([&] { return s.rows()[0] != status; }, 5s)) << status;
    // The menu opens, and Quit ends the program within a second.
    s.keys({"C-a"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu", 5s)) << s.text();
    const auto t0 = steady::now();
    s.keys({"q"});
    EXPECT_TRUE(s.wait_exit(1s)) << "Quit took more than a second";
    EXPECT_LT(seconds_since(t0), 1.5);
    EXPECT_EQ(s.exit_status(), 0);
}

// The keyboard is read in blocks: the plain bytes of a paste go straight into
// the input line and out to the node, while an Esc sequence inside the paste,
// and keys typed behind it (a function key, Esc), still reach curses and are
// decoded as before.
TEST_F(Connection, APasteGoesOutWholeAndTheKeysInAndBehindItAreDecoded) {
    auto n = node();
    ASSERT_TRUE(n->ok());
    host_keys h;
    h.port = n->port_text();
    h.name = "Sim";
    start(settings("", {h}));
    tmux_screen& s = *screen;
    expect_out_line("Connected to Sim", GREEN, true);
    ASSERT_TRUE(n->wait_recorded("ZAVDorlink\r")) << n->recorded();
    // 2000 lines, then the terminal's own Up key (recalling the last line)
    // and Enter, then a word left in the input line.
    std::string text, lines;
    for (int i = 0; i < 2000; i++) {
        const std::string line = "paste line " + std::to_string(i);
        text += line + "\r";
        lines += line + "\r";
    }
    // The Up key of the pane's terminal type (tmux's screen or tmux-256color:
    // kcuu1 is ESC O A), which curses in keypad mode decodes.
    const std::string key_up = "\x1bOA";
    text += key_up + "\r" + "left";
    const std::string paste = home.path() + "/paste.txt";
    ASSERT_TRUE(write_file(paste, text));
    s.paste_file(paste);
    // Typed behind the paste: F10 opens the menu, Esc closes it.
    s.keys({"F10"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu", 60s)) << s.text();
    s.keys({"Escape"});
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Dorlink Menu") == std::string::npos; }));
    ASSERT_TRUE(s.wait_until([&] { return s.row(ROWS - 4) == "> left"; })) << s.text();
    s.type("over");
    s.keys({"Enter"});
    ASSERT_TRUE(n->wait_recorded("leftover\r", 60s)) << n->recorded().size();
    const std::string got = n->recorded();
    const size_t at = got.find(lines);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(got.substr(at + lines.size()), "paste line 1999\rleftover\r");
}

// The keyboard is read in blocks, and a block could end inside an Esc
// sequence: curses then waited on its pipe for the rest, which nothing wrote
// while it waited, and took Esc alone and the rest as typed text. A paste
// long enough for many reads, of nothing but the pane's Left key (ESC O D,
// which the input line ignores), must leave the input line empty.
TEST_F(Connection, AnEscSequenceCutBetweenTwoKeyboardReadsIsStillOneKey) {
    auto n = node();
    ASSERT_TRUE(n->ok());
    host_keys h;
    h.port = n->port_text();
    start(settings("", {h}));
    tmux_screen& s = *screen;
    expect_out_line("Connected to Sim Node", GREEN, true);
    ASSERT_TRUE(n->wait_recorded("ZAVDorlink\r")) << n->recorded();
    std::string text;
    for (int i = 0; i < 100000; i++) text += "\x1bOD";
    text += "end\r";
    const std::string paste = home.path() + "/keys.txt";
    ASSERT_TRUE(write_file(paste, text));
    s.paste_file(paste);
    ASSERT_TRUE(n->wait_recorded("end\r", 60s)) << n->recorded().size();
    const std::string got = n->recorded();
    const size_t end = got.find("end\r");
    const size_t line = got.rfind('\r', end - 1);
    EXPECT_EQ(got.substr(line + 1, end + 4 - line - 1), "end\r");
}
