// Faults, end to end: the real dorlink in a terminal against the simulated
// node when the node misbehaves, sends hostile bytes or sends in single
// bytes, while the terminal is resized again and again, and when the settings
// file cannot be replaced. Each test checks that the program still runs and
// answers keys, and that what it should keep (the panes' lines, the settings
// file) is still there.
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The layout of a 100x40 terminal with the monitor pane shown.
constexpr int COLS = 100, ROWS = 40;
constexpr int MON_FIRST = 1, MON_LAST = 16, SEP = 17, OUT_FIRST = 18, OUT_LAST = 34, SEP2 = 35,
              INPUT = 36;
constexpr int MAGENTA = 5;

const std::string STATUS_START = " Dorlink v0.0.52 |";
const std::string SERVER_CLOSED = "*** Server closed connection ***";
const std::string NOT_CONNECTED = "Not connected -- Ctrl+A to open menu.";
const std::string WELCOME = "Welcome to SIMNOD, a simulated packet node (Q0SIM-2).";

// Deterministic bytes for the hostile streams.
struct rng {
    uint64_t s;
    uint32_t below(uint32_t n) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(s >> 33) % n;
    }
};

// Public, so that the table of settings cases below can reach it.
class Faults : public testing::Test {
  public:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        root = scratch.path();
        home = root + "/home";
        work = root + "/work";
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    }
    void TearDown() override {
        screen.reset();
        if (node) node->stop();
    }
    std::string settings_path() const { return home + "/.ZAVDorlink.ini"; }

    // A settings file with one host, the node (or a port nobody uses).
    void write_host(const std::string& port) {
        write_file(settings_path(), "[Session 1]\nMTX=1\nMCOM=1\nMonNODES=1\nMONColour=1\n"
                                    "PortMask=65535\nMUIONLY=0\n\n[Host1]\nHost=127.0.0.1\nPort=" +
                                        port +
                                        "\nUserName=q8abc\nPassword=secret\nPath=Sim Node\n");
        chmod(settings_path().c_str(), 0600);
    }
    bool start_node(const std::vector<std::string>& args) {
        node = std::make_unique<simnode_process>(SIMNODE_BINARY, args);
        return node->ok();
    }
    // A node that sends `bytes` to its client, in blocks of `block` bytes
    // `pace_ms` apart, and then closes the connection.
    bool start_replay(const std::string& bytes, int block = 1024, int pace_ms = 0) {
        const std::string path = root + "/replay.bin";
        write_file(path, bytes);
        return start_node({"--replay", path, "--block", std::to_string(block), "--pace",
                           std::to_string(pace_ms), "--close-at-end"});
    }
    // dorlink in a terminal of its own, in the working directory, with the
    // arguments; `prefix` runs before it (for example to drop privileges).
    void start(const std::string& args = "-c 0", const std::string& binary = DORLINK_BINARY,
               const std::string& prefix = "") {
        const std::string cmd =
            "sh -c \"cd '" + work + "' && exec " + prefix + "'" + binary + "' " + args + "\"";
        screen = std::make_unique<tmux_screen>(
            cmd, COLS, ROWS, std::vector<std::string>{"HOME=" + home, "TERM=xterm-256color"});
        ASSERT_TRUE(screen->wait_for(STATUS_START)) << screen->text();
    }
    std::vector<std::string> rows() { return screen->rows(); }
    std::vector<std::string> pane(int first, int last) {
        const auto r = rows();
        return std::vector<std::string>(r.begin() + first, r.begin() + last + 1);
    }
    bool pane_has(int first, int last, const std::string& text) {
        for (const std::string& row : pane(first, last))
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
    // The last row of the output pane that holds anything.
    std::string last_output_row() {
        const auto p = pane(OUT_FIRST, OUT_LAST);
        for (auto it = p.rbegin(); it != p.rend(); ++it)
            if (!it->empty()) return *it;
        return "";
    }
    // The program runs and takes keys: a typed word shows in the input line,
    // and Enter without a connection says so in the output pane.
    void expect_answers_keys_unconnected() {
        ASSERT_TRUE(screen->running());
        screen->type("probe");
        EXPECT_TRUE(screen->wait_until([&] { return rows()[INPUT] == "> probe"; }))
            << screen->text();
        screen->keys({"Enter"});
        EXPECT_TRUE(screen->wait_until([&] {
            return rows()[INPUT] == ">" && last_output_row() == NOT_CONNECTED;
        })) << screen->text();
        EXPECT_TRUE(screen->running());
    }
    // The frame of the screen is whole: status line, separators, input line.
    // A dialog that was just closed may still cover the frame until the next
    // redraw, so this waits (bounded) for the frame before it judges it.
    void expect_layout_whole() {
        screen->wait_until([&] {
            const auto w = rows();
            return w.size() == static_cast<size_t>(ROWS) &&
                   w[0].compare(0, STATUS_START.size(), STATUS_START) == 0 &&
                   w[SEP].find(" Output ") != std::string::npos &&
                   w[SEP2].find(" Input ") != std::string::npos && w[INPUT].compare(0, 1, ">") == 0;
        });
        const auto r = rows();
        ASSERT_EQ(r.size(), static_cast<size_t>(ROWS));
        EXPECT_EQ(r[0].compare(0, STATUS_START.size(), STATUS_START), 0) << r[0];
        EXPECT_NE(r[SEP].find(" Output "), std::string::npos) << r[SEP];
        EXPECT_NE(r[SEP2].find(" Input "), std::string::npos) << r[SEP2];
        EXPECT_EQ(r[INPUT].compare(0, 1, ">"), 0) << r[INPUT];
    }
    // Every character shown in the panes is printable: no byte of the stream
    // reached the terminal as a control or escape sequence, nor as a control
    // character that reorders or hides the text around it.
    void expect_panes_printable() {
        for (int r : {MON_FIRST, OUT_FIRST}) {
            const int last = r == MON_FIRST ? MON_LAST : OUT_LAST;
            for (const std::string& row : pane(r, last)) {
                for (size_t i = 0; i < row.size();) {
                    const unsigned char b = static_cast<unsigned char>(row[i]);
                    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                    uint32_t c = n == 1 ? b : b & (0x7F >> n);
                    for (size_t k = 1; k < n && i + k < row.size(); k++)
                        c = (c << 6) | (static_cast<unsigned char>(row[i + k]) & 0x3F);
                    ASSERT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) &&
                                !(c >= 0x200B && c <= 0x200F) && !(c >= 0x202A && c <= 0x202E) &&
                                !(c >= 0x2060 && c <= 0x206F) && c != 0xFEFF)
                        << row;
                    i += n;
                }
            }
        }
    }

    temp_dir scratch{"dorlink-faults"};
    std::string root, home, work;
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<tmux_screen> screen;
};

} // namespace

// The connection ends with half a frame received: the frame is dropped, the
// session text before it stays, and a new connection starts between frames,
// so that its first bytes are session text again.
TEST_F(Faults, NodeClosesInTheMiddleOfAFrame) {
    ASSERT_TRUE(start_node({"--close-mid-frame", "--interval", "100"}));
    write_host(node->port_text());
    start();
    ASSERT_TRUE(screen->wait_for(SERVER_CLOSED)) << screen->text();
    EXPECT_TRUE(pane_has(OUT_FIRST, OUT_LAST, WELCOME)) << screen->text();
    for (const std::string& row : pane(MON_FIRST, MON_LAST)) EXPECT_EQ(row, "");
    expect_answers_keys_unconnected();

    screen->keys({"C-a", "c"});
    ASSERT_TRUE(screen->wait_until([&] { return last_output_row() == SERVER_CLOSED; }))
        << screen->text();
    const auto out = pane(OUT_FIRST, OUT_LAST);
    const auto again = std::find(out.rbegin(), out.rend(), "Connected to Sim Node");
    ASSERT_NE(again, out.rend()) << screen->text();
    EXPECT_NE(std::find(out.rbegin(), again, WELCOME), again) << screen->text();
    expect_answers_keys_unconnected();
}

// The node sends a line and closes while dorlink waits for its port list.
TEST_F(Faults, NodeClosesDuringThePortListWait) {
    ASSERT_TRUE(start_replay("Hello from a node that leaves at once\r"));
    write_host(node->port_text());
    start();
    ASSERT_TRUE(screen->wait_for(SERVER_CLOSED)) << screen->text();
    EXPECT_TRUE(pane_has(OUT_FIRST, OUT_LAST, "Connected to Sim Node"));
    EXPECT_TRUE(pane_has(OUT_FIRST, OUT_LAST, "Hello from a node that leaves at once"));
    expect_answers_keys_unconnected();
}

// The node closes as soon as it has accepted: the login line goes to a closed
// connection, which must not end the program.
TEST_F(Faults, NodeClosesRightAfterAccepting) {
    ASSERT_TRUE(start_node({"--close-after-accept"}));
    write_host(node->port_text());
    start();
    ASSERT_TRUE(screen->wait_for(SERVER_CLOSED)) << screen->text();
    EXPECT_TRUE(pane_has(OUT_FIRST, OUT_LAST, "Connected to Sim Node"));
    expect_answers_keys_unconnected();
}

// Ten megabytes without a line end between two short lines: the line is
// stored cut to 511 bytes, and the lines around it are kept.
TEST_F(Faults, TenMegabytesWithoutALineEnd) {
    std::string stream = "before the long line\r";
    const std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyz";
    const size_t long_line = 10u << 20;
    stream.reserve(long_line + 64);
    for (size_t i = 0; i < long_line; i++) stream += pattern[i % pattern.size()];
    stream += "\rafter the long line\r";
    ASSERT_TRUE(start_replay(stream, 65536));
    write_host(node->port_text());
    start();
    ASSERT_TRUE(screen->wait_for(SERVER_CLOSED, 120s)) << screen->text();
    // Redrawn from the ring (back a page and live again): the line before,
    // the long line cut to 511 bytes (five rows of 100 and 11 more), the line after.
    screen->keys({"PPage"});
    ASSERT_TRUE(screen->wait_for("scrolled")) << screen->text();
    screen->keys({"NPage"});
    ASSERT_TRUE(screen->wait_until([&] { return last_output_row() == SERVER_CLOSED; }))
        << screen->text();
    const auto p = pane(OUT_FIRST, OUT_LAST);
    const auto before = std::find(p.begin(), p.end(), "before the long line");
    ASSERT_NE(before, p.end()) << screen->text();
    ASSERT_GE(p.end() - before, 8) << screen->text();
    for (int i = 1; i <= 6; i++) {
        EXPECT_EQ(before[i].size(), i < 6 ? 100u : 11u) << before[i];
        EXPECT_EQ(before[i].find_first_not_of(pattern), std::string::npos) << before[i];
    }
    EXPECT_EQ(before[7], "after the long line");
    expect_layout_whole();
    expect_answers_keys_unconnected();
}

// Frames of 5000 content bytes are cut to their first 4095, and the session
// text between them is neither lost nor taken into a frame.
TEST_F(Faults, FramesOf5000Bytes) {
    std::string stream;
    for (int k = 0; k < 5; k++) {
        stream += "session line " + std::to_string(k) + "\r";
        stream += "\xff";
        stream += "frame " + std::to_string(k) + "\r";
        stream += std::string(5000 - stream.size() + stream.rfind('\xff') + 1, 'y');
        stream += "\xfe";
    }
    stream += "session after the frames\r";
    ASSERT_TRUE(start_replay(stream));
    write_host(node->port_text());
    start();
    ASSERT_TRUE(screen->wait_for(SERVER_CLOSED)) << screen->text();
    // The session lines in order, each on a row of its own.
    const auto out = pane(OUT_FIRST, OUT_LAST);
    std::vector<std::string> session;
    for (const std::string& row : out)
        if (row.rfind("session ", 0) == 0) session.push_back(row);
    EXPECT_EQ(session, (std::vector<std::string>{"session line 0", "session line 1",
                                                 "session line 2", "session line 3",
                                                 "session line 4", "session after the frames"}))
        << screen->text();
    // The monitor pane holds the frames' text and nothing else.
    EXPECT_TRUE(pane_has(MON_FIRST, MON_LAST, "yyyyyyyyyy")) << screen->text();
    for (const std::string& row : pane(MON_FIRST, MON_LAST))
        EXPECT_EQ(row.find_first_not_of("frame 01234y"), std::string::npos) << row;
    expect_layout_whole();
    expect_answers_keys_unconnected();
}

// Random bytes rich in the framing bytes, ESC and CR, with port-list frames
// among them: nothing reaches the terminal but printable text, and the
// screen keeps its layout.
TEST_F(Faults, RandomBytesRichInFramingBytesEscAndCr) {
    rng r{2026};
    std::string stream;
    for (int i = 0; i < (256 << 10); i++) {
        const uint32_t k = r.below(100);
        const char c = k < 12   ? '\xff'
                       : k < 24 ? '\xfe'
                       : k < 36 ? '\x1b'
                       : k < 48 ? '\r'
                       : k < 52 ? '\n'
                       : k < 76 ? static_cast<char>(0x20 + r.below(95))
                                : static_cast<char>(r.below(256));
        stream += c;
    }
    ASSERT_TRUE(start_replay(stream, 1000));
    write_host(node->port_text());
    start();
    ASSERT_TRUE(screen->wait_for(SERVER_CLOSED, 60s)) << screen->text();
    expect_layout_whole();
    expect_panes_printable();
    expect_answers_keys_unconnected();
}

// Every byte in a receive of its own (as far as the node's pace makes it):
// lines, a colour code cut from its index byte, a frame in single bytes.
TEST_F(Faults, OneByteBlocks) {
    const std::string stream = "line one\r\n"
                               "line two \x1b\x05plain\r"
                               "\xff\x1b\x5b"
                               "frame in single bytes\r\xfe"
                               "line three\r";
    ASSERT_TRUE(start_replay(stream, 1, 3));
    write_host(node->port_text());
    start();
    ASSERT_TRUE(screen->wait_for(SERVER_CLOSED, 30s)) << screen->text();
    const auto out = pane(OUT_FIRST, OUT_LAST);
    const auto one = std::find(out.begin(), out.end(), "line one");
    ASSERT_NE(one, out.end()) << screen->text();
    ASSERT_GE(out.end() - one, 4);
    EXPECT_EQ(one[1], ""); // the LF after the CR ends an empty line
    // The ESC ends its receive and is lost; its index byte 5 is no text.
    EXPECT_EQ(one[2], "line two plain");
    EXPECT_EQ(one[3], "line three");
    // The frame is shown whole, in the colour of its code (91: magenta).
    const auto mon = pane(MON_FIRST, MON_LAST);
    const auto frame = std::find(mon.begin(), mon.end(), "frame in single bytes");
    ASSERT_NE(frame, mon.end()) << screen->text();
    EXPECT_EQ(screen->style_at(MON_FIRST + static_cast<int>(frame - mon.begin()), 0).fg, MAGENTA);
    expect_answers_keys_unconnected();
}

// Fifty resizes between 20x5 and 200x60 while monitor frames keep coming;
// afterwards the screen has its layout, the lines are kept, and the session
// goes on: a typed line reaches the node.
TEST_F(Faults, ResizeStormWhileTrafficFlows) {
    ASSERT_TRUE(start_node({"--interval", "20"}));
    write_host(node->port_text());
    start();
    ASSERT_TRUE(screen->wait_for("SIMNOD:Q0SIM-2}", 20s)) << screen->text();
    // The newest frame stands on the row above the cursor's empty one.
    ASSERT_TRUE(screen->wait_until([&] { return !rows()[MON_LAST - 1].empty(); }, 20s))
        << screen->text();
    rng r{50};
    for (int i = 0; i < 50; i++) {
        const int cols = i % 2 ? 20 + static_cast<int>(r.below(181)) : 20;
        const int lines = i % 2 ? 5 + static_cast<int>(r.below(56)) : 5;
        screen->resize(i == 49 ? 200 : cols, i == 49 ? 60 : lines);
    }
    screen->resize(COLS, ROWS);
    ASSERT_TRUE(screen->wait_until([&] {
        const auto r = rows();
        return r.size() == static_cast<size_t>(ROWS) &&
               r[SEP].find(" Output ") != std::string::npos &&
               r[SEP2].find(" Input ") != std::string::npos;
    })) << screen->text();
    expect_layout_whole();
    EXPECT_TRUE(pane_has(OUT_FIRST, OUT_LAST, WELCOME)) << screen->text();
    // Frames still arrive: the newest monitor row changes.
    const std::string newest = rows()[MON_LAST - 1];
    EXPECT_TRUE(screen->wait_until([&] { return rows()[MON_LAST - 1] != newest; }, 20s));
    screen->type("probe after the storm");
    screen->keys({"Enter"});
    EXPECT_TRUE(node->wait_recorded("probe after the storm\r")) << node->recorded();
    EXPECT_TRUE(screen->wait_for("> probe after the storm")) << screen->text();
    EXPECT_TRUE(screen->running());
}

// The host editor saves over a settings file that cannot be replaced: one the
// owner made read-only, a directory in its place, a link into a folder that
// does not exist. The save changes nothing, says why, and the program goes on.
TEST_F(Faults, SettingsFileThatCannotBeReplaced) {
    struct Case {
        const char* name;
        void (*set_up)(Faults& t);
        void (*check)(Faults& t);
    };
    static const std::string old_text = "[Session 1]\nMTX=0\n\n[Host1]\nHost=old.node\nPort=23\n"
                                        "UserName=me\nPassword=pw\nPath=Old\n";
    const Case cases[] = {
        {"read-only file",
         [](Faults& t) {
             write_file(t.settings_path(), old_text);
             ASSERT_EQ(chmod(t.settings_path().c_str(), 0444), 0);
         },
         [](Faults& t) {
             EXPECT_EQ(read_file(t.settings_path()), old_text);
             struct stat st {};
             ASSERT_EQ(stat(t.settings_path().c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0444u);
         }},
        {"directory",
         [](Faults& t) {
             ASSERT_EQ(mkdir(t.settings_path().c_str(), 0755), 0);
             write_file(t.settings_path() + "/kept", "kept\n");
         },
         [](Faults& t) {
             struct stat st {};
             ASSERT_EQ(stat(t.settings_path().c_str(), &st), 0);
             EXPECT_TRUE(S_ISDIR(st.st_mode));
             EXPECT_EQ(dir_entries(t.settings_path()), std::vector<std::string>{"kept"});
             EXPECT_EQ(read_file(t.settings_path() + "/kept"), "kept\n");
         }},
        {"dangling link",
         [](Faults& t) {
             ASSERT_EQ(symlink("no-such-folder/zav.ini", t.settings_path().c_str()), 0);
         },
         [](Faults& t) {
             struct stat st {};
             ASSERT_EQ(lstat(t.settings_path().c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode));
             char target[256] = {};
             ASSERT_GT(readlink(t.settings_path().c_str(), target, sizeof target - 1), 0);
             EXPECT_STREQ(target, "no-such-folder/zav.ini");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.reset();
        run_capture("rm -rf '" + home + "' && mkdir -p '" + home + "'");
        c.set_up(*this);
        std::string binary = DORLINK_BINARY, prefix;
        if (geteuid() == 0) {
            // Root may write any file: run as an ordinary user who owns the
            // home folder, from a copy of the program that user can reach.
            binary = root + "/dorlink";
            run_capture("cp '" DORLINK_BINARY "' '" + binary + "' && chmod 755 '" + root + "' '" +
                        binary + "' && chown -hR 65534:65534 '" + home + "' '" + work + "'");
            prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        }
        start("", binary, prefix);
        screen->keys({"C-a", "o"});
        ASSERT_TRUE(screen->wait_for(" Config Hosts ")) << screen->text();
        screen->keys({"C-n"});
        ASSERT_TRUE(screen->wait_for("Host ")) << screen->text();
        screen->type("new.node");
        screen->keys({"Enter"});
        ASSERT_TRUE(screen->wait_until([&] {
            return screen->text().find(" Config Hosts ") == std::string::npos;
        })) << screen->text();
        // The failed save says so, and never claims to have saved.
        EXPECT_TRUE(screen->wait_for("Settings not saved: ")) << screen->text();
        c.check(*this);
        EXPECT_EQ(screen->text().find("Saved "), std::string::npos) << screen->text();
        EXPECT_EQ(dir_entries(home), std::vector<std::string>{".ZAVDorlink.ini"});
        expect_layout_whole();
        expect_answers_keys_unconnected();
    }
}

TEST_F(Faults, PortNamesFromTheNodeShowTheirCharactersButNoControlsInPortSelection) {
    // UTF-8, a Latin-1 byte, a C1 control (CSI) as a Latin-1 byte and in
    // UTF-8, and a right-to-left override: each unsafe character is one '?'.
    // The port-list frame runs to the end of its block.
    const std::string frame = "Hello\r\xFF\xFF"
                              "4|1 Gr\xC3\xBC\xC3\x9F"
                              "e|2 caf\xE9|3 x\x9B"
                              "2Jy\xC2\x9B"
                              "0m|4 \xE2\x80\xAE"
                              "lieve";
    const std::string path = root + "/replay.bin";
    write_file(path, frame);
    ASSERT_TRUE(start_node({"--replay", path}));
    write_host(node->port_text());
    start("-c 0", DORLINK_BINARY, "env LANG=C.UTF-8 ");
    ASSERT_TRUE(screen->wait_for("Hello")) << screen->text();
    screen->keys({"C-a"});
    ASSERT_TRUE(screen->wait_for("Dorlink Menu"));
    screen->keys({"m"});
    ASSERT_TRUE(screen->wait_for("Monitor Options"));
    screen->keys({"Tab"});
    ASSERT_TRUE(screen->wait_for("Port Selection"));
    for (const char* entry : {" 1  Grüße ", " 2  café ", " 3  x?2Jy?0m ", " 4  ?lieve "})
        EXPECT_TRUE(screen->wait_for(entry, std::chrono::seconds(5))) << entry << "\n"
                                                                      << screen->text();
    screen->keys({"q"});
    expect_layout_whole();
}
