// The session log: its file name, its mode, and the bytes written to it.
#include "../support/terminal_state.h"
#include "client.h"
#include "colours.h"
#include "connection.h"
#include "pane_rings.h"
#include "panes.h"
#include "session_log.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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
        const int n = format_log_name(buf, sizeof buf, c.stem, c.t);
        EXPECT_STREQ(buf, c.expect);
        EXPECT_EQ(n, static_cast<int>(strlen(c.expect)));
    }
}

TEST(LogName, CutToTheBuffer) {
    char buf[10];
    EXPECT_EQ(format_log_name(buf, sizeof buf, "a/b/c/d/e/f", at(2024, 3, 3, 14, 5, 9)), 9);
    EXPECT_STREQ(buf, "a_b_c_d_e");
}

TEST(LogStem, HostAndPortCutTo119) {
    char stem[LOG_STEM_BYTES];
    EXPECT_EQ(format_log_stem(stem, sizeof stem, "node", "23"), 7);
    EXPECT_STREQ(stem, "node_23");
    const std::string host(99, 'h');
    EXPECT_EQ(format_log_stem(stem, sizeof stem, host.c_str(), "telnet123"), 109);
    const std::string longer(150, 'h');
    EXPECT_EQ(format_log_stem(stem, sizeof stem, longer.c_str(), "23"), 119);
}

// Runs each test in a fresh, empty working directory.
class SessionLog : public terminal_state_test {
  protected:
    void SetUp() override {
        terminal_state_test::SetUp();
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_FALSE(work.path().empty());
        dir = work.path();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        terminal_state_test::TearDown(); // closes the log
        EXPECT_EQ(chdir(old_cwd), 0);
    }
    std::vector<std::string> files() { return dir_entries(dir); }
    char old_cwd[4096];
    temp_dir work{"dorlink-log"};
    std::string dir;
};

TEST_F(SessionLog, OpenWriteCloseKeepsTheBytesExactly) {
    open_log("node_23");
    ASSERT_EQ(logging, 1);
    ASSERT_NE(log_file, nullptr);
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
    log_write("late", 4);
    EXPECT_EQ(read_file(names[0]), block + "abc\r");
    EXPECT_EQ(names[0].rfind("node_23_", 0), 0u);
    EXPECT_EQ(names[0].size(), strlen("node_23_20240303_140509.log"));
}

TEST_F(SessionLog, TheFileIsOwnerOnlyWhateverTheUmask) {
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

TEST_F(SessionLog, AnExistingFileOfThatNameIsEmptiedAndMadeOwnerOnly) {
    // Bounded: the clock may tick between naming the file here and opening it.
    bool done = false;
    for (int attempt = 0; attempt < 5 && !done; attempt++) {
        const time_t now = time(nullptr);
        struct tm t {};
        localtime_r(&now, &t);
        char name[LOG_NAME_BYTES];
        format_log_name(name, sizeof name, "node_23", t);
        {
            std::ofstream f(name);
            f << "old contents";
        }
        chmod(name, 0644);
        open_log("node_23");
        ASSERT_EQ(logging, 1);
        close_log();
        if (files().size() == 1) {
            EXPECT_EQ(read_file(name), "");
            struct stat st {};
            ASSERT_EQ(stat(name, &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            done = true;
        }
        for (const std::string& f : files()) unlink(f.c_str());
    }
    EXPECT_TRUE(done);
}

TEST_F(SessionLog, ASeparatorInTheStemStaysInTheWorkingDirectory) {
    open_log("../escape_23");
    ASSERT_EQ(logging, 1);
    const std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".._escape_23_", 0), 0u);
}

TEST_F(SessionLog, AFileThatCannotBeCreatedLeavesLoggingOff) {
    const std::string stem(300, 'x'); // longer than a file name may be
    open_log(stem.c_str());
    EXPECT_EQ(logging, 0);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_TRUE(files().empty());
}

// The newest complete line of the output pane, and its attribute.
std::string last_out_line(attr_t* attr = nullptr) {
    if (out_sbuf_count == 0) return "";
    const sbuf_line& l = out_ring_line(out_sbuf_count - 1);
    if (attr) *attr = l.attr;
    return std::string(l.text, static_cast<size_t>(l.len));
}

TEST_F(SessionLog, ToggleWhileNotConnectedOpensNothing) {
    strcpy(hosts[0].host, "node");
    strcpy(hosts[0].port, "23");
    num_hosts = 1;
    current_host = 0; // connected before, not now
    toggle_log();
    attr_t attr = 0;
    EXPECT_EQ(last_out_line(&attr), "Connect first to start logging.");
    EXPECT_EQ(attr, pair_attr(PAIR_YELLOW));
    EXPECT_EQ(logging, 0);
    EXPECT_TRUE(files().empty());
}

TEST_F(SessionLog, ToggleTwiceWithinOneConnectionMakesOneFile) {
    strcpy(hosts[0].host, "other");
    strcpy(hosts[1].host, "node");
    strcpy(hosts[1].port, "23");
    num_hosts = 2;
    current_host = 1;
    connected = 1;
    toggle_log();
    attr_t attr = 0;
    EXPECT_EQ(last_out_line(&attr), "[Logging ON]");
    EXPECT_EQ(attr, pair_attr(PAIR_YELLOW));
    EXPECT_EQ(logging, 1);
    toggle_log();
    EXPECT_EQ(last_out_line(&attr), "[Logging OFF]");
    EXPECT_EQ(attr, pair_attr(PAIR_YELLOW));
    EXPECT_EQ(logging, 0);
    const std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("node_23_", 0), 0u);
    connected = 0;
}

TEST_F(SessionLog, ToggleOffWorksAfterTheConnectionEnded) {
    strcpy(hosts[0].host, "node");
    num_hosts = 1;
    current_host = 0;
    connected = 1;
    toggle_log();
    ASSERT_EQ(logging, 1);
    connected = 0;
    toggle_log();
    EXPECT_EQ(last_out_line(), "[Logging OFF]");
    EXPECT_EQ(logging, 0);
}

TEST_F(SessionLog, AFailedOpenShowsNoConfirmation) {
    strcpy(hosts[0].host, "node");
    num_hosts = 1;
    current_host = 0;
    connected = 1;
    // A working directory that is gone: no file can be created, even by root.
    const std::string gone = dir + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    panes_reset();
    toggle_log();
    EXPECT_EQ(logging, 0);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_EQ(last_out_line(), "");
    EXPECT_EQ(out_part_len, 0);
    connected = 0;
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

TEST_F(SessionLog, WritingWhileOffDoesNothing) {
    log_write("x", 1);
    EXPECT_TRUE(files().empty());
}

} // namespace
