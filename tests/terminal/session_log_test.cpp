// The session log: its file name, its mode, and the bytes written to it.
#include "../support/terminal_state.h"
#include "client.h"
#include "colours.h"
#include "connection.h"
#include "host_table.h"
#include "menu.h"
#include "pane_rings.h"
#include "panes.h"
#include "screen.h"
#include "session_log.h"
#include "small_fs.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks how a session log gets its name, when its file is opened and closed, and what the user is
// told when that fails. The first tests call the two name formatters directly, using times built
// here from ordinary numbers: 2024 and 3 are stored as tm_year 124 and tm_mon 2, as struct tm
// counts from 1900 and from month 0. The fixture tests then drive open_log, toggle_log and
// log_write in a temporary working directory and look at the files left there. They share the
// client's global state, such as logging, log_file, connected and the output pane, so each test
// sets up what it needs before it toggles or writes.
struct tm at(int year, int mon, int day, int hour, int min, int sec) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return t;
}

// The name is the stem, an underscore, the date, an underscore, the time and ".log". Each slash in
// the stem becomes an underscore, so "../../etc/x_23" turns into ".._.._etc_x_23" and can't lead
// out of the directory. The dots stay, as they mean nothing without a slash.
TEST(LogName, FromStemAndLocalTime) {
    struct Case {
        const char* name;
        const char* stem;
        struct tm t;
        const char* expect;
    };
    const Case cases[] = {
        {"example", "node_23", at(2024, 3, 3, 14, 5, 9), "node_23_20240303_140509.log"},
        {"midnight", "a_b", at(1999, 12, 31, 0, 0, 0), "a_b_19991231_000000.log"},
        {"empty host and port", "_", at(2024, 1, 2, 3, 4, 5), "__20240102_030405.log"},
        {"parent directory", "../../etc/x_23", at(2024, 3, 3, 14, 5, 9),
         ".._.._etc_x_23_20240303_140509.log"},
        {"absolute path", "/tmp/n_23", at(2024, 3, 3, 14, 5, 9), "_tmp_n_23_20240303_140509.log"},
        {"separator in the port", "node_2/3", at(2024, 3, 3, 14, 5, 9),
         "node_2_3_20240303_140509.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[LOG_NAME_BYTES];
        // The return value is the length of the name without its terminator.
        const int n = format_log_name(buf, sizeof buf, c.stem, c.t);
        EXPECT_STREQ(buf, c.expect);
        EXPECT_EQ(n, static_cast<int>(strlen(c.expect)));
    }
}

// Try 1 gives the plain name; from 2 on the number goes in as "-2", "-3" and so on. The last row
// also fixes LOG_NAME_TRIES at 100, as its expected text ends in "-100.log".
TEST(LogName, ATakenNameGetsItsNumberBeforeTheExtension) {
    const struct tm t = at(2024, 3, 3, 14, 5, 9);
    char buf[LOG_NAME_BYTES];
    const struct {
        int n;
        const char* expect;
    } cases[] = {
        {1, "node_23_20240303_140509.log"},
        {2, "node_23_20240303_140509-2.log"},
        {3, "node_23_20240303_140509-3.log"},
        {LOG_NAME_TRIES, "node_23_20240303_140509-100.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(format_log_name(buf, sizeof buf, "node_23", t, c.n),
                  static_cast<int>(strlen(c.expect)));
        EXPECT_STREQ(buf, c.expect);
    }
}

// Ten bytes hold nine characters and the terminator. The stem alone is longer than that, so the
// date and extension are lost too. The result is 9, the length kept, not the full length that
// snprintf would report.
TEST(LogName, CutToTheBuffer) {
    char buf[10];
    EXPECT_EQ(format_log_name(buf, sizeof buf, "a/b/c/d/e/f", at(2024, 3, 3, 14, 5, 9)), 9);
    EXPECT_STREQ(buf, "a_b_c_d_e");
}

// Lengths add up as host, one underscore and port: 99 + 1 + 9 gives 109, which fits. 150 + 1 + 2
// would give 153, so it is cut, and the return value is again the length kept.
TEST(LogStem, HostAndPortCutTo119) {
    char stem[LOG_STEM_BYTES];
    EXPECT_EQ(format_log_stem(stem, sizeof stem, "node", "23"), 7);
    EXPECT_STREQ(stem, "node_23");
    const std::string host(99, 'h');
    EXPECT_EQ(format_log_stem(stem, sizeof stem, host.c_str(), "telnet123"), 109);
    const std::string longer(150, 'h');
    EXPECT_EQ(format_log_stem(stem, sizeof stem, longer.c_str(), "23"), 119);
}

// The newest complete line of the output pane, and its attribute.
std::string last_out_line(attr_t* attr = nullptr) {
    const pane_text l = newest_out_line();
    if (attr) *attr = l.attr;
    return line_text(l);
}

// Runs each test in a fresh, empty working directory.
class SessionLog : public terminal_state_test {
  protected:
    // The old directory is recorded before the chdir, since TearDown needs it to go back.
    void SetUp() override {
        terminal_state_test::SetUp();
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_FALSE(work.path().empty());
        dir = work.path();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    // The working directory belongs to the whole process, so it has to be put back or the next
    // test would start in this one's directory.
    void TearDown() override {
        terminal_state_test::TearDown(); // closes the log
        EXPECT_EQ(chdir(old_cwd), 0);
    }
    std::vector<std::string> files() { return dir_entries(dir); }
    // Host `i` (host name, port, display name) is the current host, connected
    // unless `now` is false.
    void on_host(int i, const char* host, const char* port, const char* name = "",
                 bool now = true) {
        set_host(i, host, port, "", "", name);
        current_host = i;
        connected = now ? 1 : 0;
    }
    char old_cwd[4096];
    // GoogleTest builds a new fixture object for each test, so no test sees another's log files.
    temp_dir work{"dorlink-log"};
    std::string dir;
};

TEST_F(SessionLog, OpenWriteCloseKeepsTheBytesExactly) {
    open_log("node_23");
    ASSERT_EQ(logging, 1);
    ASSERT_NE(log_file, nullptr);
    // The literal is split because a hex escape takes in every hex digit after it: "\xff1" would
    // be read as one escape. The explicit length is needed as the text contains a NUL, where a
    // string built from the pointer alone would stop.
    const std::string block("hello\r\xff"
                            "1:Fm X\xfe\x1b"
                            "A\0end",
                            17);
    log_write(block.data(), block.size());
    log_write("abc", 3);
    log_write("\r", 1);
    const std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 1u);
    // Flushed after every block: complete while still open.
    EXPECT_EQ(read_file(names[0]), block + "abc\r");
    close_log();
    EXPECT_EQ(logging, 0);
    EXPECT_EQ(log_file, nullptr);
    // With the log closed, a write is dropped: the file must still hold just what it had before.
    log_write("late", 4);
    EXPECT_EQ(read_file(names[0]), block + "abc\r");
    EXPECT_EQ(names[0].rfind("node_23_", 0), 0u);
    // The date and time have a fixed width, so any log for this stem has the same length as this
    // sample. A "-2" suffix would make it longer and fail here.
    EXPECT_EQ(names[0].size(), strlen("node_23_20240303_140509.log"));
}

TEST_F(SessionLog, TheFileIsOwnerOnlyWhateverTheUmask) {
    // With a umask of 0 nothing is masked out, so the mode seen below comes from the open itself;
    // a plain fopen would give 0666. The old mask returns before the first assertion, so a failure
    // can't leave 0 behind for later tests.
    const mode_t old = umask(0);
    open_log("node_23");
    umask(old);
    ASSERT_EQ(logging, 1);
    const std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(names[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The names that a log for `stem` switched on in the next few seconds would
// try, for the tries 1 to `tries`: the clock may tick while a test plants them.
std::vector<std::string> names_soon(const char* stem, int tries, int seconds = 3) {
    std::vector<std::string> out;
    const time_t now = time(nullptr);
    // The tries of one second stay together: with 3 tries, indexes 0 to 2 belong to the first
    // second and index % 3 is the try number less one. Callers rely on this order.
    for (int s = 0; s < seconds; s++) {
        const time_t at_s = now + s;
        struct tm t {};
        localtime_r(&at_s, &t);
        for (int n = 1; n <= tries; n++) {
            char name[LOG_NAME_BYTES];
            format_log_name(name, sizeof name, stem, t, n);
            out.push_back(name);
        }
    }
    return out;
}

struct file_state {
    std::string bytes; // "(missing)" when the file cannot be read
    int mode;          // -1 when it is missing
};

file_state state_of(const std::string& path) {
    return {read_file(path), file_mode(path)};
}

TEST_F(SessionLog, PlantedLinksAndFilesAreNeverFollowedEmptiedOrChanged) {
    // Another user plants links named like the next logs in a shared working
    // directory: to a file of ours, and to a name where a new file would
    // appear; and an ordinary file takes the next number.
    const temp_dir other("dorlink-victim");
    ASSERT_FALSE(other.path().empty());
    const std::string victim = other.file("precious");
    const std::string through = other.file("made-through-a-link");
    ASSERT_TRUE(write_file(victim, "precious bytes\n"));
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    // 3 seconds of 3 tries make 9 names, so whichever of those seconds the log starts in, its
    // first three names are taken.
    const std::vector<std::string> planted = names_soon("node_23", 3);
    for (size_t i = 0; i < planted.size(); i++) {
        const std::string& name = planted[i];
        // Try 1 is a link to an existing file, try 2 a link whose target doesn't exist, and try 3
        // an ordinary file. The second matters because a plain creating open would make the target
        // through the link.
        switch (i % 3) {
        case 0: ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0); break;
        case 1: ASSERT_EQ(symlink(through.c_str(), name.c_str()), 0); break;
        default: {
            write_file(name, "an older log");
            chmod(name.c_str(), 0640);
        }
        }
    }

    ASSERT_EQ(open_log("node_23"), 0);
    ASSERT_EQ(logging, 1);
    // Copied while the log is open, so the checks below don't depend on what log_file_name()
    // returns after the close.
    const std::string name = log_file_name();
    log_write("from the node", 13);
    close_log();

    // Three names were taken, so the fourth try wins; "-4.log" is six characters.
    EXPECT_EQ(name.substr(name.size() - 6), "-4.log") << name;
    const file_state v = state_of(victim);
    EXPECT_EQ(v.bytes, "precious bytes\n");
    EXPECT_EQ(v.mode, 0644);
    EXPECT_EQ(state_of(through).bytes, "(missing)") << "no file is made through a link";
    for (size_t i = 0; i < planted.size(); i++) {
        SCOPED_TRACE(planted[i]);
        struct stat st {};
        // lstat looks at the link itself, where stat would follow it and hide whether it was
        // replaced.
        ASSERT_EQ(lstat(planted[i].c_str(), &st), 0);
        if (i % 3 < 2) {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        } else {
            EXPECT_EQ(state_of(planted[i]).bytes, "an older log");
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
    const file_state log = state_of(name);
    EXPECT_EQ(log.bytes, "from the node");
    EXPECT_EQ(log.mode, 0600);
}

TEST_F(SessionLog, WhenEveryNameIsTakenTheLogStaysOffAndSaysSo) {
    on_host(0, "node", "23");
    // 100 tries for each of 3 seconds plant 300 files, enough to use up every try even if the
    // clock ticks.
    const std::vector<std::string> planted = names_soon("node_23", LOG_NAME_TRIES);
    for (const std::string& f : planted) write_file(f, "taken");
    toggle_log();
    EXPECT_EQ(logging, 0);
    EXPECT_EQ(log_file, nullptr);
    attr_t attr = 0;
    const std::string shown = last_out_line(&attr);
    EXPECT_EQ(shown.rfind("Cannot create log file node_23_", 0), 0u) << shown;
    // The reason shown is that of a taken name, EEXIST, after the name that was tried.
    EXPECT_NE(shown.find(".log: File exists"), std::string::npos) << shown;
    EXPECT_EQ(attr, pair_attr(PAIR_RED));
    EXPECT_EQ(files().size(), planted.size()) << "nothing was created";
    for (const std::string& f : planted) EXPECT_EQ(state_of(f).bytes, "taken");
    connected = 0;
}

TEST_F(SessionLog, ASeparatorInTheStemStaysInTheWorkingDirectory) {
    open_log("../escape_23");
    ASSERT_EQ(logging, 1);
    const std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".._escape_23_", 0), 0u);
}

// Here the open fails for a reason other than a taken name, and the state must still end as off
// with no file.
TEST_F(SessionLog, AFileThatCannotBeCreatedLeavesLoggingOff) {
    const std::string stem(300, 'x'); // longer than a file name may be
    open_log(stem.c_str());
    EXPECT_EQ(logging, 0);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_TRUE(files().empty());
}

// The host entry is filled in, so the refusal can only come from connected being 0.
TEST_F(SessionLog, ToggleWhileNotConnectedOpensNothing) {
    on_host(0, "node", "23", "", false); // connected before, not now
    toggle_log();
    attr_t attr = 0;
    EXPECT_EQ(last_out_line(&attr), "Connect first to start logging.");
    EXPECT_EQ(attr, pair_attr(PAIR_YELLOW));
    EXPECT_EQ(logging, 0);
    EXPECT_TRUE(files().empty());
}

TEST_F(SessionLog, ToggleTwiceWithinOneConnectionMakesOneFile) {
    // Host 0 has another name, so a log named "node_23_" shows that the stem comes from
    // current_host and not from the first entry.
    set_host(0, "other", "");
    on_host(1, "node", "23");
    toggle_log();
    attr_t attr = 0;
    ASSERT_EQ(logging, 1);
    EXPECT_EQ(last_out_line(&attr), "[Logging ON] " + std::string(log_file_name()))
        << "the notice names the file";
    EXPECT_EQ(std::string(log_file_name()).rfind("node_23_", 0), 0u);
    EXPECT_EQ(attr, pair_attr(PAIR_YELLOW));
    toggle_log();
    EXPECT_EQ(last_out_line(&attr), "[Logging OFF]");
    EXPECT_EQ(attr, pair_attr(PAIR_YELLOW));
    EXPECT_EQ(logging, 0);
    const std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("node_23_", 0), 0u);
    connected = 0;
}

// Only switching on asks for a connection. If switching off did too, a log could not be closed by
// the toggle once the node had hung up.
TEST_F(SessionLog, ToggleOffWorksAfterTheConnectionEnded) {
    on_host(0, "node", "");
    toggle_log();
    ASSERT_EQ(logging, 1);
    connected = 0;
    toggle_log();
    EXPECT_EQ(last_out_line(), "[Logging OFF]");
    EXPECT_EQ(logging, 0);
}

TEST_F(SessionLog, AFailedOpenSaysWhyInRedAndShowsNoConfirmation) {
    on_host(0, "node", "");
    // A working directory that is gone: no file can be created, even by root.
    const std::string gone = dir + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    // Empties the pane so that the count of 1 below means the error is the only line toggle_log
    // added.
    panes_reset();
    toggle_log();
    EXPECT_EQ(logging, 0);
    EXPECT_EQ(log_file, nullptr);
    attr_t attr = 0;
    const std::string shown = last_out_line(&attr);
    // The port is empty, so the stem is "node_" and the underscore before the date makes it two.
    EXPECT_EQ(shown.rfind("Cannot create log file node__", 0), 0u) << shown;
    EXPECT_NE(shown.find(": No such file or directory"), std::string::npos) << shown;
    EXPECT_EQ(attr, pair_attr(PAIR_RED));
    EXPECT_EQ(out_sbuf_count, 1) << "and no [Logging ON]";
    char status[256];
    format_status(status, sizeof status, time(nullptr), connected ? "Node" : nullptr, connect_time,
                  false, logging != 0);
    EXPECT_EQ(std::string(status).find("LOG"), std::string::npos) << status;
    connected = 0;
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

// A log whose writes fail: each failure ends the log, says why on a line of
// its own, and the status line no longer claims to log.
void expect_write_failure_reported(const char* reason) {
    attr_t attr = 0;
    EXPECT_EQ(logging, 0);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_STREQ(log_file_name(), "");
    EXPECT_EQ(last_out_line(&attr),
              std::string("*** Log write failed: ") + reason + " - logging off");
    EXPECT_EQ(attr, pair_attr(PAIR_RED));
    char status[256];
    // Callers must still be connected: the name is passed only then, and the last check looks for
    // it. That also shows that a failed log doesn't end the connection.
    format_status(status, sizeof status, time(nullptr), connected ? "Node" : nullptr, connect_time,
                  false, logging != 0);
    EXPECT_EQ(std::string(status).find("LOG"), std::string::npos) << status;
    EXPECT_NE(std::string(status).find("| Node |"), std::string::npos) << status;
}

TEST_F(SessionLog, AWriteThatFailsSwitchesTheLogOffAndSaysWhy) {
    on_host(0, "node", "", "Node");
    // /dev/full takes the open and fails every write, as a full disk does.
    log_file = fopen("/dev/full", "wb");
    ASSERT_NE(log_file, nullptr);
    logging = 1;
    panes_reset();
    append_out("node prompt>", 12, pair_attr(PAIR_WHITE)); // a partial line is held
    // Three bytes would normally wait in the stdio buffer; the failure shows up at once only
    // because each block is flushed.
    log_write("abc", 3);
    expect_write_failure_reported(strerror(ENOSPC));
    EXPECT_EQ(out_part_len, 0);
    // One line is the prompt, completed although no line end arrived, and the other is the
    // message. Without that step the message would be joined to "node prompt>".
    EXPECT_EQ(out_sbuf_count, 2) << "the prompt's line ends before the message";
    log_write("more", 4); // nothing open: nothing happens
    EXPECT_EQ(out_sbuf_count, 2);
    connected = 0;
}

TEST_F(SessionLog, ALogOnAFullFileSystemStopsAtTheFirstFailedWrite) {
    // A small file system of the test's own; without the right to mount one
    // the /dev/full case above stands for it.
    const std::string mnt = dir + "/small";
    ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
    small_tmpfs fs(mnt, "64k");
    if (!fs.ok()) {
        rmdir(mnt.c_str());
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(fs.error());
    }
    // The log is created in the working directory, so this is what puts it on the small file
    // system.
    ASSERT_EQ(chdir(mnt.c_str()), 0);
    on_host(0, "node", "23", "Node");
    toggle_log();
    ASSERT_EQ(logging, 1);
    const std::string name = log_file_name();
    const std::string block(1000, 'b');
    size_t written = 0;
    // 1000 blocks of 1000 bytes far exceed 64k, so the loop should end through logging turning 0
    // after some 65 blocks at most. The bound keeps it from running on if the failure goes
    // unnoticed.
    for (int i = 0; i < 1000 && logging; i++) {
        log_write(block.data(), block.size());
        // Counted only when the log is still on after the write, which leaves out the block that
        // failed.
        if (logging) written += block.size();
    }
    expect_write_failure_reported(strerror(ENOSPC));
    const std::string kept = state_of(name).bytes;
    // At least, not exactly: part of the failing block may have reached the file before the space
    // ran out.
    EXPECT_GE(kept.size(), written) << "every block reported as written is in the file";
    EXPECT_EQ(kept, std::string(kept.size(), 'b'));
    connected = 0;
    // A file system can't be unmounted while it is the working directory, so the test steps out
    // first. The log file on it was already closed by the failure.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_TRUE(fs.unmount());
    rmdir(mnt.c_str());
}

TEST_F(SessionLog, WritingWhileOffDoesNothing) {
    log_write("x", 1);
    EXPECT_TRUE(files().empty());
}

} // namespace
