// The Ctrl+A menu and its dialogs in the real dorlink, in a pseudo-terminal,
// against the simulated node: what each window shows, what its keys do, what
// reaches the node, the settings file and the session log.
#include "loopback.h"
#include "simnode_process.h"
#include "small_fs.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The len cells of a screen row from column col (rows hold UTF-8 text).
std::string cells(const std::string& row, int col, int len) {
    std::string out;
    int c = 0;
    for (size_t i = 0; i < row.size();) {
        const unsigned char b = static_cast<unsigned char>(row[i]);
        // The lead byte gives the length of the UTF-8 sequence: ┌ begins with E2, and E2 & F0 is
        // E0, so it takes three bytes, while ü begins with C3 and takes two. Each sequence counts
        // as one cell, so a double-width character would shift the columns after it.
        const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if (c >= col && c < col + len) out.append(row, i, n);
        i += n;
        c++;
    }
    // A row can end before the asked range, since blank cells at its end are not in the text. The
    // missing cells come back as spaces: for the row ">" with col 0 and len 3 the result is ">"
    // and two spaces. Cells left of col are counted but not added.
    while (c < col + len) {
        if (c >= col) out += ' ';
        c++;
    }
    return out;
}

// The tests fill this by position, so the order of the members matters: swapping two of them would
// still compile and put the wrong text in the settings file. The port is text, which lets
// node->port_text() go in unchanged.
struct host_fields {
    std::string host, port, user, pass, name;
};

// Builds the file in the same layout that the host editor test expects from a save. Host sections
// are numbered from 1, while the host picker counts from 0, so [Host2] is entry 1 there. An empty
// list gives the session section alone, and empty fields still get their line.
std::string settings_text(const std::vector<host_fields>& hosts) {
    std::string t = "[Session 1]\nMTX=1\nMCOM=1\nMonNODES=0\nMONColour=1\nPortMask=65535\n"
                    "MUIONLY=1\nMonPorts=8\n";
    for (size_t i = 0; i < hosts.size(); i++) {
        const host_fields& h = hosts[i];
        t += "\n[Host" + std::to_string(i + 1) + "]\nHost=" + h.host + "\nPort=" + h.port +
             "\nUserName=" + h.user + "\nPassword=" + h.pass + "\nPath=" + h.name + "\n";
    }
    return t;
}

// Each test has a home of its own (the settings file) and a working directory
// of its own (the session logs).
class Dialogs : public testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with a home or
    // working directory that was not made. Both directories are new for every test, which lets a
    // test compare the settings file byte for byte and count the log files.
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        root = scratch.path();
        home = root + "/home";
        work = root + "/work";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    }
    // The terminal goes before the fixture's members are destroyed, so it is closed while the
    // scratch directory is still there. A test that has reset the screen itself loses nothing, as
    // resetting an empty pointer does nothing.
    void TearDown() override { screen.reset(); }
    std::string settings_path() const { return home + "/.ZAVDorlink.ini"; }
    // Call this before start() when the program is to find these hosts. It reads the path through
    // home, so a test that changes home must do so first. The mode is set explicitly, so that it
    // does not depend on the umask.
    void write_settings(const std::string& text) {
        write_file(settings_path(), text);
        chmod(settings_path().c_str(), 0600);
    }
    void start(int cols = 80, int rows = 24) {
        // The shell is there for the cd, which makes the session logs land in work. With exec the
        // program takes the shell's place, so the exit status seen later is its own, and && keeps
        // it from starting in the wrong directory. The single quotes hold as long as the paths
        // contain none themselves.
        const std::string cmd = "sh -c \"cd '" + work + "' && exec '" DORLINK_BINARY "'\"";
        screen = std::make_unique<tmux_screen>(
            cmd, cols, rows, std::vector<std::string>{"HOME=" + home, "TERM=xterm-256color"});
        // Waits for the greeting, so that no key is sent before the program has drawn its screen.
        // An assertion that fails in this helper returns from start() alone; the test body goes on
        // after it.
        ASSERT_TRUE(screen->wait_for("Ctrl+A opens the menu"));
        screen->settle();
    }
    std::vector<std::string> rows() { return screen->rows(); }
    std::string row(int r) { return screen->row(r); }
    // The input line as shown: the prompt and what was typed.
    std::string input_line() { return row(20); }
    // Waits until the screen no longer shows needle (bounded).
    bool wait_gone(const std::string& needle) {
        // 200 tries 50 ms apart give about 10 seconds, plus the time taken to read the screen. The
        // text is looked at before the first sleep, so a window that has already gone costs no
        // wait.
        for (int i = 0; i < 200; i++) {
            if (screen->text().find(needle) == std::string::npos) return true;
            usleep(50 * 1000);
        }
        return false;
    }
    // Lists everything in the working directory, not just names that look like logs. An empty
    // result therefore proves that no file at all was made there.
    std::vector<std::string> log_files() { return dir_entries(work); }
    // Declared first and so destroyed last: members are destroyed in reverse order, and the
    // directory has to outlive the terminal whose program works in it.
    temp_dir scratch{"dorlink-dialogs"};
    std::string root, home, work;
    std::unique_ptr<tmux_screen> screen;
};

// A node that stays quiet apart from its replies: no monitor frame within the test.
std::unique_ptr<simnode_process> quiet_node() {
    return std::make_unique<simnode_process>(SIMNODE_BINARY,
                                             std::vector<std::string>{"--interval", "3600000"});
}

TEST_F(Dialogs, MenuShowsItsCommandsAndEscOrAnotherKeyClosesIt) {
    start();
    // Without a connection the status line has no clock, so the whole screen can be compared
    // before and after, status line included.
    const std::string before = screen->text();
    // One key of each kind: the key the menu names, a letter that is no command, a cursor key, and
    // a function key that the help window lists for a macro. While the menu is open, all four must
    // do no more than close it.
    for (const std::string key : {"Escape", "X", "Up", "F5"}) {
        SCOPED_TRACE(key);
        screen->keys({"C-a"});
        ASSERT_TRUE(screen->wait_for(" Dorlink Menu "));
        const auto r = rows();
        // The window is 40 columns by 17 rows, centred in 80x24: (80 - 40) / 2 puts it at column
        // 20 and (24 - 17) / 2, rounded down, at row 3. A new menu line changes both the rows
        // below it and the top row.
        EXPECT_EQ(cells(r[3], 20, 40), "┌──────────── Dorlink Menu ────────────┐");
        EXPECT_EQ(cells(r[5], 20, 40), "│   C - Connect                        │");
        EXPECT_EQ(cells(r[6], 20, 40), "│   D - Disconnect                     │");
        EXPECT_EQ(cells(r[7], 20, 40), "│   O - Config / Host Editor           │");
        EXPECT_EQ(cells(r[8], 20, 40), "│   M - Monitor Options                │");
        EXPECT_EQ(cells(r[9], 20, 40), "│   L - Toggle Log                     │");
        EXPECT_EQ(cells(r[10], 20, 40), "│   S - Search                         │");
        EXPECT_EQ(cells(r[11], 20, 40), "│   U - Send Text File                 │");
        EXPECT_EQ(cells(r[12], 20, 40), "│   E - Write in Editor                │");
        EXPECT_EQ(cells(r[13], 20, 40), "│   K - Macros                         │");
        EXPECT_EQ(cells(r[14], 20, 40), "│   1..9, 0 - Send Macro 1..10         │");
        EXPECT_EQ(cells(r[15], 20, 40), "│   H - Help                           │");
        EXPECT_EQ(cells(r[16], 20, 40), "│   Q - Quit                           │");
        EXPECT_EQ(cells(r[18], 20, 40), "│   Esc = close                        │");
        EXPECT_EQ(cells(r[19], 20, 40), "└──────────────────────────────────────┘");
        screen->keys({key});
        ASSERT_TRUE(wait_gone(" Dorlink Menu "));
        screen->settle();
        // Nothing changed, and no byte of a cursor or function key reached the input line.
        EXPECT_EQ(screen->text(), before);
        // The prompt is followed by a blank that the row text leaves out, so an empty input line
        // reads as ">" alone.
        EXPECT_EQ(input_line(), ">");
    }
}

TEST_F(Dialogs, HelpShowsTheKeysAndAnyKeyClosesItWithoutEffect) {
    start();
    for (const std::string key : {"x", "Left", "Enter"}) {
        SCOPED_TRACE(key);
        // The letter goes out in the same call as Ctrl+A, without waiting for the menu to be
        // drawn. The program must take the keys in order even when the second is already waiting.
        screen->keys({"C-a", "h"});
        ASSERT_TRUE(screen->wait_for("Press any key to close"));
        const auto r = rows();
        // The help window takes all 24 rows of the terminal, from row 0 to row 23, and 56 columns
        // from column (80 - 56) / 2 = 12. There is no room for another line at this size.
        EXPECT_EQ(cells(r[0], 12, 56), "┌─────────────────────── Help ─────────────────────────┐");
        EXPECT_EQ(cells(r[2], 12, 56), "│  Ctrl+A or F10    Open menu                          │");
        EXPECT_EQ(cells(r[8], 12, 56), "│  Ctrl+A  S        Search (Tab: monitor)              │");
        EXPECT_EQ(cells(r[9], 12, 56), "│  Ctrl+A  U        Send text file (Esc stops)         │");
        EXPECT_EQ(cells(r[10], 12, 56), "│  Ctrl+A  E        Write in editor, then send         │");
        EXPECT_EQ(cells(r[11], 12, 56), "│  Ctrl+A  K        Macros editor                      │");
        EXPECT_EQ(cells(r[12], 12, 56), "│  Ctrl+A  1..9, 0  Macro 1..10 (F2..F9: 2..9)         │");
        EXPECT_EQ(cells(r[14], 12, 56), "│  Ctrl+A  Q        Quit                               │");
        EXPECT_EQ(cells(r[15], 12, 56), "│  Enter            Send line to server                │");
        EXPECT_EQ(cells(r[19], 12, 56), "│  Backspace        Delete char                        │");
        EXPECT_EQ(cells(r[20], 12, 56), "│  n / N            Older / newer match                │");
        EXPECT_EQ(cells(r[22], 12, 56), "│  Press any key to close                              │");
        EXPECT_EQ(cells(r[23], 12, 56), "└──────────────────────────────────────────────────────┘");
        screen->keys({key});
        ASSERT_TRUE(wait_gone("Press any key to close"));
        screen->settle();
        EXPECT_EQ(input_line(), ">");
        // This is the start of the notice that follows a line entered without a connection. If
        // Enter had gone past the help window to the input line, the notice could show here.
        EXPECT_EQ(screen->text().find("Not connected --"), std::string::npos);
    }
}

TEST_F(Dialogs, HelpOnATerminalTooSmallIsCutToTheScreen) {
    // 44 columns still hold the 39 characters of the greeting that start() waits for. A narrower
    // terminal could break that text and make the start itself fail.
    start(44, 14);
    screen->keys({"C-a", "h"});
    ASSERT_TRUE(screen->wait_for(" Help "));
    const auto r = rows();
    // The text keeps its place and loses what lies beyond the edge, while the frame is closed at
    // the last column and the last row. Keys near the end of the list are not shown at this size.
    EXPECT_EQ(cells(r[0], 0, 44), "┌─────────────────────── Help ─────────────┐");
    EXPECT_EQ(cells(r[2], 0, 44), "│  Ctrl+A or F10    Open menu              │");
    EXPECT_EQ(cells(r[13], 0, 44), "└──────────────────────────────────────────┘");
    screen->keys({"q"});
    ASSERT_TRUE(wait_gone(" Help "));
    // In the menu q means Quit. Here it has to be used up by the help window and must not end the
    // program.
    EXPECT_TRUE(screen->running());
}

TEST_F(Dialogs, ConnectWithNoHostsDoesNothing) {
    start();
    const std::string before = screen->text();
    screen->keys({"C-a", "c"});
    // There is no text to wait for when nothing is expected to happen, so the test waits for the
    // screen to come to rest before it compares.
    screen->settle();
    EXPECT_EQ(screen->text(), before);
}

TEST_F(Dialogs, QuitEndsWithStatusZeroAndLeavesTheSettingsFile) {
    const std::string text = settings_text({{"127.0.0.1", "1", "u", "p", "Name"}}) + "; comment\n";
    write_settings(text);
    start();
    // Edit in the host editor, then close without saving: Quit must not save either.
    screen->keys({"C-a", "o"});
    ASSERT_TRUE(screen->wait_for(" Config Hosts "));
    // Up on the first field wraps round to the last, Name, so the text typed next turns "Name"
    // into "NameXYZ" in memory. The file must keep the old name.
    screen->keys({"Up"});
    screen->type("XYZ");
    screen->keys({"Escape"});
    ASSERT_TRUE(wait_gone(" Config Hosts "));
    screen->keys({"C-a", "q"});
    // Polls for about 10 seconds at most. The exit status is read only after the assertion that
    // the program has ended.
    for (int i = 0; i < 200 && screen->running(); i++) usleep(50 * 1000);
    ASSERT_FALSE(screen->running());
    EXPECT_EQ(screen->exit_status(), 0);
    EXPECT_EQ(read_file(settings_path()), text);
}

// The letters D, N and Q were commands: a callsign with a D deleted the
// entry, a password with a q closed the dialog, node.local could not be typed.
TEST_F(Dialogs, HostEditorTakesAnyTextAndSavesTheWholeFile) {
    // No settings file exists yet, so the editor opens on one blank entry, "Host 1 of 1", and the
    // save at the end has to create the file.
    start();
    screen->keys({"C-a", "o"});
    ASSERT_TRUE(screen->wait_for(" Config Hosts "));
    auto r = rows();
    EXPECT_EQ(cells(r[5], 8, 64),
              "│ Host 1 of 1   PgUp/PgDn=switch  Ctrl+N=new  Ctrl+D=delete    │");
    EXPECT_EQ(cells(r[18], 8, 64),
              "│ Enter/F1 = save   Esc = close unsaved (edits last till quit) │");
    screen->type("node.local");
    screen->keys({"Tab"});
    screen->type("2323");
    screen->keys({"Tab"});
    screen->type("NOCALL-DNQ");
    screen->keys({"Tab"});
    screen->type("quiet-dnq");
    screen->keys({"Tab"});
    screen->type("Grüße Knoten");
    ASSERT_TRUE(screen->wait_for("Name:  Grüße Knoten")) << screen->text();
    r = rows();
    EXPECT_EQ(cells(r[7], 8, 20), "│ Host:  node.local ");
    EXPECT_EQ(cells(r[9], 8, 20), "│ Port:  2323       ");
    EXPECT_EQ(cells(r[11], 8, 20), "│ User:  NOCALL-DNQ ");
    // One asterisk for each character of "quiet-dnq", nine in all. The next check makes sure that
    // the password itself is nowhere on the screen.
    EXPECT_EQ(cells(r[13], 8, 20), "│ Pass:  *********  ");
    EXPECT_EQ(screen->text().find("quiet"), std::string::npos);
    int cy, cx;
    // The expected cursor is counted from the window's corner at row 3, column 8. The frame, a
    // blank, "Name:" and two blanks take 9 cells and the name 12, which gives column 29; counting
    // bytes instead of characters would give 31.
    screen->cursor(cy, cx);
    EXPECT_EQ(cy, 3 + 12);
    EXPECT_EQ(cx, 8 + 9 + 12); // twelve characters, fourteen bytes
    // Backspace takes the whole ü off, then it is typed again.
    screen->keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace",
                  "BSpace", "BSpace"});
    // Ten Backspaces take the ten characters "üße Knoten" off and leave "Gr". Those characters are
    // 12 bytes, so a Backspace that removed single bytes would have left two of them, the whole ü,
    // standing.
    ASSERT_TRUE(screen->wait_until([&] { return cells(rows()[15], 8, 12) == "│ Name:  Gr "; }))
        << screen->text();
    screen->type("üße Knoten");
    ASSERT_TRUE(screen->wait_for("Name:  Grüße Knoten")) << screen->text();
    // A second entry with Ctrl+N, then back to the first with PgUp.
    screen->keys({"C-n"});
    ASSERT_TRUE(screen->wait_for("Host 2 of 2"));
    // The new entry opens with its Host field selected, so the address can be typed at once. It
    // contains colons, which must be kept as text and not split into host and port.
    screen->type("::1");
    screen->keys({"PPage"});
    ASSERT_TRUE(screen->wait_for("Host 1 of 2"));
    // Enter is pressed with entry 1 on view, yet entry 2 has to be in the file too: a save writes
    // the whole list.
    screen->keys({"Enter"});
    ASSERT_TRUE(wait_gone(" Config Hosts "));
    // The file is written once the dialog has gone; the notice says when.
    const std::string saved = "Saved 2 host(s) to " + settings_path() + ".";
    ASSERT_TRUE(screen->wait_for(saved)) << screen->text();
    // The session section is written with its default values although no file was read, and empty
    // fields keep their lines. In the expected text the name is split after \x9f because a hex
    // escape takes in every hex digit that follows, and the next letter is an e.
    EXPECT_EQ(read_file(settings_path()),
              "[Session 1]\nMTX=1\nMCOM=1\nMonNODES=0\nMONColour=1\nPortMask=65535\nMUIONLY=1\n"
              "MonPorts=8\n"
              "\n[Host1]\nHost=node.local\nPort=2323\nUserName=NOCALL-DNQ\nPassword=quiet-dnq\n"
              "Path=Gr\xc3\xbc\xc3\x9f"
              "e Knoten\n"
              "\n[Host2]\nHost=::1\nPort=\nUserName=\nPassword=\nPath=\n");
    struct stat st {};
    ASSERT_EQ(stat(settings_path().c_str(), &st), 0);
    // The file holds the password as plain text, so just the owner may read it. The mask drops the
    // file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The output pane says where the hosts went, in yellow.
    r = rows();
    // The comparison is with a whole row, so the notice, path included, has to fit in the 80
    // columns. The index of the row found is also the row number for the colour check.
    const auto at = std::find(r.begin(), r.end(), saved);
    ASSERT_NE(at, r.end());
    EXPECT_EQ(screen->style_at(static_cast<int>(at - r.begin()), 0).fg, 3);
}

TEST_F(Dialogs, HostEditorCtrlDDeletesAndEscClosesWithoutSaving) {
    const std::string text = settings_text({{"first.local", "1", "", "", "First"},
                                            {"second.local", "2", "", "", "Second"},
                                            {"third.local", "3", "", "", "Third"}});
    write_settings(text);
    start();
    screen->keys({"C-a", "o"});
    ASSERT_TRUE(screen->wait_for("Host 1 of 3"));
    screen->keys({"NPage"});
    ASSERT_TRUE(screen->wait_for("Host:  second.local"));
    screen->keys({"C-d"});
    // The entry after the deleted one moves into its place: the position stays at 2 while the
    // count drops from 3 to 2, and the fields now show the third host.
    ASSERT_TRUE(screen->wait_for("Host 2 of 2")) << screen->text();
    ASSERT_TRUE(screen->wait_for("Host:  third.local")) << screen->text();
    screen->keys({"Escape"});
    ASSERT_TRUE(wait_gone(" Config Hosts "));
    // A save reports after the dialog has gone, so the screen must come to rest before the absence
    // of a notice means anything.
    screen->settle();
    // Nothing was written, and nothing says it was.
    EXPECT_EQ(read_file(settings_path()), text);
    EXPECT_EQ(screen->text().find("Saved"), std::string::npos);
    EXPECT_EQ(screen->text().find("not saved"), std::string::npos);
    // The edit is in effect: the host picker lists two hosts.
    screen->keys({"C-a", "c"});
    // The picker counts from 0: First is 0, and Third has moved up from 2 to 1.
    ASSERT_TRUE(screen->wait_for("1 - Third")) << screen->text();
    EXPECT_EQ(screen->text().find("Second"), std::string::npos);
    screen->keys({"Escape"});
}

// A save that could not be made looked like one that worked.
TEST_F(Dialogs, HostEditorSaveThatFailsSaysWhy) {
    // The home is a regular file: no settings file can be made inside it.
    home = root + "/not-a-directory";
    // A path that goes through a regular file fails with "Not a directory" for every user. Taking
    // away write permission would not do, since the superuser is not held back by it.
    ASSERT_TRUE(write_file(home, "x"));
    start(160); // wide enough for the whole message on one row
    screen->keys({"C-a", "o"});
    ASSERT_TRUE(screen->wait_for(" Config Hosts "));
    screen->type("node.local");
    // F1 is the second save key the dialog names; the test above saves with Enter.
    screen->keys({"F1"});
    ASSERT_TRUE(wait_gone(" Config Hosts "));
    const std::string why = "Settings not saved: Not a directory (" + home + "/.ZAVDorlink.ini)";
    ASSERT_TRUE(screen->wait_for(why)) << screen->text();
    const auto r = rows();
    const auto at = std::find(r.begin(), r.end(), why);
    ASSERT_NE(at, r.end());
    EXPECT_EQ(screen->style_at(static_cast<int>(at - r.begin()), 0).fg, 1);
    EXPECT_EQ(screen->text().find("Saved "), std::string::npos);
    EXPECT_EQ(read_file(home), "x");
}

TEST_F(Dialogs, MonitorPaneHiddenAndShown) {
    start();
    ASSERT_TRUE(screen->wait_for(" Output "));
    screen->keys({"C-a", "m"});
    ASSERT_TRUE(screen->wait_for(" Monitor Options "));
    auto r = rows();
    EXPECT_EQ(cells(r[5], 17, 46), "┌───────────── Monitor Options ──────────────┐");
    EXPECT_EQ(cells(r[7], 17, 46), "│  [X] Monitor TX                            │");
    EXPECT_EQ(cells(r[9], 17, 46), "│  [ ] Monitor Nodes                         │");
    EXPECT_EQ(cells(r[12], 17, 46), "│  [X] Show Monitor Pane                     │");
    EXPECT_EQ(cells(r[13], 17, 46), "│  [ ] Auto Reconnect                        │");
    EXPECT_EQ(cells(r[14], 17, 46), "│  [ ] Show Times                            │");
    EXPECT_EQ(cells(r[16], 17, 46), "│  Tab=Port Select  Esc/Q=close              │");
    EXPECT_EQ(cells(r[17], 17, 46), "└────────────────────────────────────────────┘");
    // Reverse video marks the selected line. The dialog opens with the first option selected, at
    // row 7.
    EXPECT_TRUE(screen->style_at(7, 20).reverse);
    // Up from the first line wraps to the last, Show Times; two more are the pane.
    screen->keys({"Up"});
    EXPECT_TRUE(screen->wait_until([&] {
        screen->rows();
        return screen->style_at(14, 20).reverse;
    }));
    // The eight options stand on rows 7 to 14. Three Ups from row 7 go to 14, 13 and then 12, Show
    // Monitor Pane. An option added at the end changes this count, here and where the pane is
    // shown again.
    screen->keys({"Up", "Up"});
    EXPECT_TRUE(screen->wait_until([&] {
        screen->rows();
        return screen->style_at(12, 20).reverse;
    }));
    EXPECT_FALSE(screen->style_at(7, 20).reverse);
    screen->keys({"Space"});
    ASSERT_TRUE(screen->wait_for("Mon:OFF"));
    // No key was sent to close the dialog: switching the pane on or off closes it by itself,
    // unlike the other toggles used in these tests, after which it stays open.
    ASSERT_TRUE(wait_gone(" Monitor Options "));
    r = rows();
    EXPECT_EQ(screen->text().find(" Output "), std::string::npos);
    // With the pane hidden the output begins right below the status line, so the greeting moves up
    // from row 10 to row 1. The input separator stays on row 19.
    EXPECT_EQ(r[1], "Dorlink v0.0.52 - Ctrl+A opens the menu");
    EXPECT_NE(r[19].find(" Input "), std::string::npos);
    // Enter toggles just as Space does. The three Ups reach the right line because the dialog
    // opens with its first line selected again.
    screen->keys({"C-a", "m", "Up", "Up", "Up", "Enter"});
    ASSERT_TRUE(screen->wait_for("Mon:ON"));
    ASSERT_TRUE(screen->wait_for(" Output "));
    r = rows();
    EXPECT_NE(r[9].find(" Output "), std::string::npos);
    EXPECT_EQ(r[10], "Dorlink v0.0.52 - Ctrl+A opens the menu");
}

TEST_F(Dialogs, PortSelectionWithoutPortsShowsTheHintAndTheDefaultList) {
    start();
    screen->keys({"C-a", "m", "Tab"});
    ASSERT_TRUE(screen->wait_for(" Port Selection "));
    const auto r = rows();
    EXPECT_EQ(cells(r[5], 13, 54), "┌────────────────── Port Selection ──────────────────┐");
    EXPECT_EQ(cells(r[7], 13, 54), "│  (connect to auto-detect ports)                    │");
    EXPECT_EQ(cells(r[8], 13, 54), "│  [X]  1  Port 1                                    │");
    EXPECT_EQ(cells(r[15], 13, 54), "│  [X]  8  Port 8                                    │");
    EXPECT_EQ(cells(r[16], 13, 54), "│  Up/Down=move  Space=toggle                        │");
    EXPECT_EQ(cells(r[17], 13, 54), "│  Tab=Monitor Opts  Esc/Q=close                     │");
    EXPECT_EQ(cells(r[18], 13, 54), "└────────────────────────────────────────────────────┘");
    // Tab goes back to Monitor Options, with the selection on the first line again.
    screen->keys({"Down", "Tab"});
    ASSERT_TRUE(screen->wait_for(" Monitor Options "));
    EXPECT_TRUE(screen->wait_until([&] {
        screen->rows();
        return screen->style_at(7, 20).reverse;
    }));
    screen->keys({"q"});
    ASSERT_TRUE(wait_gone(" Monitor Options "));
    EXPECT_EQ(input_line(), ">");
}

TEST_F(Dialogs, PickerWithThreeHostsConnectsToThePickedOne) {
    auto node = quiet_node();
    ASSERT_TRUE(node->ok());
    // A port that refuses connections stands behind the two hosts that must not be picked. Should
    // a wrong key start a connection, its messages would change the screen and fail the
    // comparison.
    const loopback::refusing_port refusing;
    const std::string& dead = refusing.port;
    write_settings(settings_text({{"127.0.0.1", dead, "", "", "Alpha"},
                                  {"127.0.0.1", node->port_text(), "q4abc", "pw", "Bravo"},
                                  {"127.0.0.1", dead, "", "", ""}}));
    start();
    const std::string before = screen->text();
    // With three hosts the valid digits are 0 to 2, so 3 is the first one past the end. Any key
    // that picks nothing has to close the window and do nothing else.
    for (const std::string key : {"3", "9", "Escape", "Down", "a"}) {
        SCOPED_TRACE(key);
        screen->keys({"C-a", "c"});
        ASSERT_TRUE(screen->wait_for(" Select Host "));
        const auto r = rows();
        // The width is the longest host line plus 6 for the frame and two blanks on either side.
        // With a five-digit port the line has 27 characters, so w is 33 and left is (80 - 33) / 2
        // = 23, rounded down.
        const int w =
            6 + static_cast<int>(("1 - Bravo (127.0.0.1:" + node->port_text() + ")").size());
        const int left = (80 - w) / 2; // 8 rows: the frame from row 8
        EXPECT_EQ(cells(r[8], left, 1), "┌");
        EXPECT_EQ(cells(r[8], left + w - 1, 1), "┐");
        EXPECT_EQ(cells(r[8], left + (w - 14) / 2, 13), " Select Host ");
        const std::string line0 = "0 - Alpha (127.0.0.1:" + dead + ")";
        const std::string line1 = "1 - Bravo (127.0.0.1:" + node->port_text() + ")";
        EXPECT_EQ(cells(r[10], left, 3 + static_cast<int>(line0.size())), "│  " + line0);
        EXPECT_EQ(cells(r[11], left + 3, static_cast<int>(line1.size()) + 1), line1 + " ");
        EXPECT_EQ(cells(r[12], left + 3, 4), "2 - ");
        // The third host has an empty name, which leaves two blanks between the dash and the
        // bracket. The entry still keeps its number.
        EXPECT_EQ(cells(r[12], left + 3, 6), "2 -  (");
        EXPECT_EQ(cells(r[14], left + 3, 25), "0-2 = pick   Esc = cancel");
        EXPECT_EQ(cells(r[15], left, 1), "└");
        screen->keys({key});
        ASSERT_TRUE(wait_gone(" Select Host "));
        screen->settle();
        EXPECT_EQ(screen->text(), before);
    }
    screen->keys({"C-a", "c"});
    ASSERT_TRUE(screen->wait_for(" Select Host "));
    screen->keys({"1"});
    ASSERT_TRUE(screen->wait_for("Connected to Bravo"));
    ASSERT_TRUE(screen->wait_for("| Bravo |"));
    EXPECT_TRUE(node->wait_recorded("q4abc\rpw\rZAVDorlink\r"));
}

TEST_F(Dialogs, OneHostConnectsAtOnceAndDisconnectSaysSo) {
    auto node = quiet_node();
    ASSERT_TRUE(node->ok());
    write_settings(settings_text({{"127.0.0.1", node->port_text(), "q4abc", "pw", "Solo"}}));
    start();
    // Not connected: Disconnect shows nothing.
    const std::string before = screen->text();
    screen->keys({"C-a", "d"});
    screen->settle();
    EXPECT_EQ(screen->text(), before);
    // Uppercase here, lowercase in other tests: the menu takes its letters in either case.
    screen->keys({"C-a", "C"});
    ASSERT_TRUE(screen->wait_for("Connected to Solo"));
    EXPECT_EQ(screen->text().find(" Select Host "), std::string::npos);
    ASSERT_TRUE(screen->wait_for("| Solo |"));
    screen->keys({"C-a", "D"});
    ASSERT_TRUE(screen->wait_for("*** Disconnected"));
    ASSERT_TRUE(screen->wait_for("Not connected"));
    const auto r = rows();
    for (int i = 0; i < static_cast<int>(r.size()); i++) {
        if (r[i] == "*** Disconnected") {
            EXPECT_EQ(screen->style_at(i, 0).fg, 1); // red
        }
    }
}

TEST_F(Dialogs, TogglesWhileConnectedSendTheRunningFormAtOnce) {
    auto node = quiet_node();
    ASSERT_TRUE(node->ok());
    write_settings(settings_text({{"127.0.0.1", node->port_text(), "q4abc", "pw", "Node"}}));
    start();
    screen->keys({"C-a", "c"});
    ASSERT_TRUE(screen->wait_for("| Node |"));
    // Eight backslashes in the source are four bytes on the wire. The command sent at login
    // carries seven numbers after the mask, while the one sent by a toggle during the session has
    // the first five of these settings and no more.
    const std::string login = "q4abc\rpw\rZAVDorlink\r\\\\\\\\ffff 1 1 0 1 1 0 1\r";
    ASSERT_TRUE(node->wait_recorded(login));
    // Two Downs from the first option reach Monitor Nodes, the third of the five flags: the
    // command changes from "1 1 0 1 1" to "1 1 1 1 1".
    screen->keys({"C-a", "m", "Down", "Down", "Space"});
    ASSERT_TRUE(screen->wait_for("[X] Monitor Nodes"));
    ASSERT_TRUE(node->wait_recorded(login + "\\\\\\\\ffff 1 1 1 1 1\r"));
    screen->keys({"Space"});
    ASSERT_TRUE(screen->wait_for("[ ] Monitor Nodes"));
    ASSERT_TRUE(node->wait_recorded(login + "\\\\\\\\ffff 1 1 1 1 1\r\\\\\\\\ffff 1 1 0 1 1\r"));
    // Port Selection lists the node's ports; port 2 off.
    screen->keys({"Tab"});
    ASSERT_TRUE(screen->wait_for(" Port Selection "));
    ASSERT_TRUE(screen->wait_for("UHF 9600"));
    const auto r = rows();
    // Starts at -1 so that a missing title fails the assertion below instead of indexing the rows
    // from a wrong place.
    int top = -1;
    for (int i = 0; i < static_cast<int>(r.size()); i++)
        if (r[i].find(" Port Selection ") != std::string::npos) top = i;
    ASSERT_GE(top, 0);
    EXPECT_EQ(cells(r[top + 2], 13 + 3, 20), "[X]  1  VHF 1200    ");
    EXPECT_EQ(cells(r[top + 3], 13 + 3, 20), "[X]  2  UHF 9600    ");
    EXPECT_EQ(cells(r[top + 4], 13 + 3, 20), "[X]  3  HF 300      ");
    EXPECT_EQ(top, (24 - 10) / 2); // three ports: a window of 10 rows
    screen->keys({"Down", "Enter"});
    ASSERT_TRUE(screen->wait_for("[ ]  2  UHF 9600"));
    // Port n is bit n - 1 of the mask. Switching off port 2 clears bit 1, and ffff without 2 is
    // fffd.
    EXPECT_TRUE(node->wait_recorded("\\\\\\\\fffd 1 1 0 1 1\r"));
    screen->keys({"Escape"});
    ASSERT_TRUE(wait_gone(" Port Selection "));
    // Compares the whole record, not just its end, so a command sent twice or sent on closing the
    // dialog would show.
    EXPECT_EQ(node->recorded(), login + "\\\\\\\\ffff 1 1 1 1 1\r\\\\\\\\ffff 1 1 0 1 1\r" +
                                    "\\\\\\\\fffd 1 1 0 1 1\r");
}

TEST_F(Dialogs, TogglesWhileNotConnectedGoOutWithTheNextConnect) {
    auto node = quiet_node();
    ASSERT_TRUE(node->ok());
    write_settings(settings_text({{"127.0.0.1", node->port_text(), "", "", "Node"}}));
    start();
    // The first Space switches Monitor Nodes on; after Tab the selection is on port 1, which the
    // second Space switches off. Bit 0 is cleared, so the mask becomes fffe.
    screen->keys({"C-a", "m", "Down", "Down", "Space", "Tab", "Space", "Escape"});
    ASSERT_TRUE(wait_gone(" Port Selection "));
    screen->keys({"C-a", "c"});
    // With no user name there are no login lines, which makes the options command the first thing
    // the node receives. A command sent too early or twice would break the comparison of the whole
    // record.
    ASSERT_TRUE(screen->wait_for("[No credentials - manual login required]"));
    // Port 1 off, Monitor Nodes on; nothing was sent before the connection.
    ASSERT_TRUE(node->wait_recorded("\\\\\\\\fffe 1 1 1 1 1 0 1\r"));
    EXPECT_EQ(node->recorded(), "\\\\\\\\fffe 1 1 1 1 1 0 1\r");
}

TEST_F(Dialogs, SessionLogHoldsTheRawTrafficAndNoLoginLine) {
    auto node = quiet_node();
    ASSERT_TRUE(node->ok());
    write_settings(settings_text({{"127.0.0.1", node->port_text(), "q4abc", "pw", "Node"}}));
    start();
    // Not connected: no log.
    screen->keys({"C-a", "l"});
    ASSERT_TRUE(screen->wait_for("Connect first to start logging."));
    EXPECT_TRUE(log_files().empty());

    screen->keys({"C-a", "c"});
    ASSERT_TRUE(screen->wait_for("| Node |"));
    // The node's prompt ends its welcome text. Logging starts after it, so the welcome found in
    // the log later can only come from the second connection.
    ASSERT_TRUE(screen->wait_for("SIMNOD:Q0SIM-2}"));
    screen->settle();
    screen->keys({"C-a", "l"});
    ASSERT_TRUE(screen->wait_for("[Logging ON]"));
    ASSERT_TRUE(screen->wait_for(" | LOG | Ctrl+A=Menu"));
    screen->type("abc");
    screen->keys({"Enter"});
    ASSERT_TRUE(screen->wait_for("Echo: abc"));
    screen->settle();
    // Connecting again with the log on: the node's replies are logged, the login line is not.
    screen->keys({"C-a", "c"});
    // The node's record runs on across both connections, so the second login follows directly on
    // "abc". With a single host there is no picker, and choosing Connect while connected starts a
    // new connection at once.
    ASSERT_TRUE(node->wait_recorded("abc\rq4abc\rpw\rZAVDorlink\r"));
    ASSERT_TRUE(screen->wait_for(" | LOG | Ctrl+A=Menu"));
    screen->settle(500ms);
    screen->keys({"C-a", "l"});
    ASSERT_TRUE(screen->wait_for("[Logging OFF]"));
    ASSERT_TRUE(wait_gone(" | LOG"));

    const std::vector<std::string> files = log_files();
    // A single file shows that the log stayed open across the new connection and was not started
    // again under another name.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("127.0.0.1_" + node->port_text() + "_", 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat((work + "/" + files[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string welcome = "\x1B\x53Welcome to SIMNOD, a simulated packet node (Q0SIM-2).\r"
                                "\x1B\x01Type HELP for the commands, BYE to leave.\r"
                                "SIMNOD:Q0SIM-2}\r";
    // The log keeps the bytes as they came, with colour codes, carriage returns and the port
    // list's FF FF prefix. Of what was sent it holds the typed line, but neither the login nor the
    // options command. The literal is split after \xFF because the 3 that follows is a hex digit
    // and would be taken into the escape.
    EXPECT_EQ(read_file(work + "/" + files[0]), "abc\r"
                                                "Echo: abc\rSIMNOD:Q0SIM-2}\r" +
                                                    welcome +
                                                    "\xFF\xFF"
                                                    "3|1 VHF 1200|2 UHF 9600|3 HF 300");
}

TEST_F(Dialogs, ALogNeverFollowsAPlantedLinkAndStopsOnAFullFileSystem) {
    // The working directory is a small file system of the test's own, and
    // links named like the next logs point at a file of the user's.
    small_tmpfs fs(work, "32k", "mode=0700");
    // Mounting needs rights that not every machine gives, so the test is skipped there. The mount
    // has to come before the links are made, as it hides whatever the directory held.
    if (!fs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(fs.error());
    auto node = quiet_node();
    ASSERT_TRUE(node->ok());
    const std::string victim = home + "/precious";
    std::ofstream(victim, std::ios::binary) << "precious bytes\n";
    // 0644 differs from the 0600 a log is given, so a change of mode made through one of the links
    // would show at the end as well as a change of content.
    chmod(victim.c_str(), 0644);
    const std::string stem = "127.0.0.1_" + node->port_text();
    const time_t now = time(nullptr);
    // A log name carries the second in which it was opened, in local time. Thirty links cover the
    // next 30 seconds, so logging has to be switched on within that time for its name to be taken.
    for (int s = 0; s < 30; s++) {
        const time_t t = now + s;
        struct tm lt {};
        localtime_r(&t, &lt);
        char name[256];
        strftime(name, sizeof name, "_%Y%m%d_%H%M%S.log", &lt);
        ASSERT_EQ(symlink(victim.c_str(), (work + "/" + stem + name).c_str()), 0);
    }
    write_settings(settings_text({{"127.0.0.1", node->port_text(), "g4abc", "pw", "Node"}}));
    start(80, 40);
    screen->keys({"C-a", "c"});
    ASSERT_TRUE(screen->wait_for("| Node |"));
    ASSERT_TRUE(screen->wait_for("SIMNOD:Q0SIM-2}"));
    screen->keys({"C-a", "l"});
    ASSERT_TRUE(screen->wait_for("[Logging ON] " + stem)) << screen->text();
    // The plain name is taken by a link, so the log goes to a new file with -2 before the
    // extension.
    ASSERT_TRUE(screen->wait_for("-2.log")) << "the next free name";
    ASSERT_TRUE(screen->wait_for(" | LOG"));
    // Lines of 400 bytes until the log fills the 32 kB (at most 200 lines),
    // each one once the node has the one before and the node's echo of it is
    // on screen, so that the failure, which comes with the line that met it
    // or its echo, is seen before more lines push it out of view: what one
    // line brings fits the output pane of a 40-row terminal.
    bool failed = false;
    for (int i = 0; i < 200 && !failed; i++) {
        char number[8];
        snprintf(number, sizeof number, "L%03d", i);
        // Four characters of number and 396 of filling make 400 bytes. With its echo and the
        // prompt a line adds some 820 bytes to the log, so 32 kB are full after about 40 lines,
        // well before the limit of 200.
        const std::string line = number + std::string(396, 'x');
        screen->type(line + "\r");
        const bool sent = screen->wait_until([&] {
            const std::string shown = screen->text();
            failed = shown.find("*** Log write failed") != std::string::npos;
            // The failure ends the wait at once, because the echo need not be waited for any more.
            // Without it, both the node's record and the echo on screen are needed before the next
            // line goes out.
            return failed || (node->recorded().find(line + "\r") != std::string::npos &&
                              shown.find(std::string("Echo: ") + number) != std::string::npos);
        });
        ASSERT_TRUE(sent) << "line " << i << "\n" << screen->text();
    }
    ASSERT_TRUE(failed) << screen->text();
    ASSERT_TRUE(screen->wait_for("*** Log write failed: No space left on device - logging off"))
        << screen->text();
    ASSERT_TRUE(wait_gone(" | LOG")) << "the status line stops claiming to log";
    screen->keys({"C-a", "q"});
    EXPECT_TRUE(screen->wait_exit());
    // The program runs with its working directory on the small file system, which would keep it
    // busy. The terminal therefore has to be gone before the unmount below.
    screen.reset();
    EXPECT_EQ(read_file(victim), "precious bytes\n");
    struct stat st {};
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(fs.unmount(50));
}

TEST_F(Dialogs, QuitWhileConnectedAndLoggingClosesBoth) {
    auto node = quiet_node();
    ASSERT_TRUE(node->ok());
    const std::string text =
        settings_text({{"127.0.0.1", node->port_text(), "q4abc", "pw", "Node"}});
    write_settings(text);
    start();
    screen->keys({"C-a", "c"});
    ASSERT_TRUE(screen->wait_for("| Node |"));
    screen->keys({"C-a", "l"});
    ASSERT_TRUE(screen->wait_for(" | LOG"));
    screen->type("xy");
    screen->keys({"Enter"});
    // Quit must not overtake the line: once the node has it, the test knows it was sent before the
    // connection closes.
    ASSERT_TRUE(node->wait_recorded("xy\r"));
    screen->keys({"C-a", "q"});
    for (int i = 0; i < 200 && screen->running(); i++) usleep(50 * 1000);
    ASSERT_FALSE(screen->running());
    EXPECT_EQ(screen->exit_status(), 0);
    EXPECT_EQ(read_file(settings_path()), text);
    const std::vector<std::string> files = log_files();
    ASSERT_EQ(files.size(), 1u);
    // Just the beginning is compared, since how much of the node's echo reached the log before
    // Quit depends on timing.
    EXPECT_EQ(read_file(work + "/" + files[0]).rfind("xy\r", 0), 0u);
}

TEST_F(Dialogs, RenamingTheConnectedHostShowsInTheStatusLine) {
    auto node = quiet_node();
    ASSERT_TRUE(node->ok());
    const std::string text =
        settings_text({{"127.0.0.1", "1", "", "", "First"},
                       {"127.0.0.1", node->port_text(), "N0CALL", "pw", "Second"}});
    write_settings(text);
    start();
    screen->keys({"C-a", "c"});
    ASSERT_TRUE(screen->wait_for(" Select Host "));
    screen->keys({"1"});
    ASSERT_TRUE(screen->wait_for("| Second |"));
    // The editor opens on the connected host; its own entry cannot be deleted,
    // and deleting the one before it keeps the status line on the right host.
    screen->keys({"C-a", "o"});
    ASSERT_TRUE(screen->wait_for("Host 2 of 2"));
    screen->keys({"C-d"});
    ASSERT_TRUE(screen->wait_for("Connected to this host: disconnect to delete it."));
    screen->keys({"PPage"});
    ASSERT_TRUE(screen->wait_for("Host 1 of 2"));
    screen->keys({"C-d"});
    // The connected host moves from the second place to the first, so the program has to follow it
    // there. A position kept from the time of the connect would now point past the end of the
    // list.
    ASSERT_TRUE(screen->wait_for("Host 1 of 1"));
    screen->keys({"Up"});
    screen->type("X");
    screen->keys({"Escape"});
    // Esc saves nothing, yet the edit counts at once: the status line shows the entry's present
    // name and not the one it had at the connect. The file still lists both hosts under their old
    // names.
    ASSERT_TRUE(screen->wait_for("| SecondX |"));
    EXPECT_EQ(read_file(settings_path()), text);
}

} // namespace
