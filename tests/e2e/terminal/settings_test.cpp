// dorlink at start reads its hosts from the settings file in HOME (or the
// legacy host list), and the host editor writes the file that it reads back.
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(home_dir.path().empty());
        home = home_dir.path();
        settings = home + "/.ZAVDorlink.ini";
        legacy = home + "/.dorlinkrc";
    }

    // Starts dorlink with this home in a 100 x 30 terminal.
    std::unique_ptr<tmux_screen> start() {
        return std::make_unique<tmux_screen>(DORLINK_BINARY, 100, 30,
                                             std::vector<std::string>{"HOME=" + home});
    }

    static void quit(tmux_screen& s) {
        s.keys({"C-a"});
        ASSERT_TRUE(s.wait_for("Q - Quit"));
        s.keys({"q"});
        for (int i = 0; i < 100 && s.running(); i++) usleep(100 * 1000);
        EXPECT_FALSE(s.running());
    }

    temp_dir home_dir{"dorlink-e2e"};
    std::string home, settings, legacy;
};

TEST_F(Startup, HandWrittenSettingsFile) {
    write_file(settings, "# my nodes\r\n"
                         "[Session 1]\r\n"
                         "MTX=0\r\n"
                         "[Host3]\r\n"
                         "Host=127.0.0.3\r\n"
                         "Port=8011\r\n"
                         "Path=Third node   \r\n"
                         "[Host 1]\r\n"
                         "Host=127.0.0.1\r\n"
                         "Port=23\r\n"
                         "Path=First\r\n"
                         "[Host5]\r\n"
                         "Host=ignored\r\n");
    auto s = start();
    ASSERT_TRUE(s->wait_for("Loaded 3 host(s). Ctrl+A then C to connect."));
    s->keys({"C-a"});
    ASSERT_TRUE(s->wait_for("C - Connect"));
    s->keys({"c"});
    ASSERT_TRUE(s->wait_for("2 - Third node (127.0.0.3:8011)"));
    const std::string screen = s->text();
    EXPECT_NE(screen.find("0 - First (127.0.0.1:23)"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("ignored"), std::string::npos) << screen;
    s->keys({"Escape"});
    s->settle();
    quit(*s);
}

TEST_F(Startup, LegacyHostList) {
    write_file(legacy, "# old list\n127.0.0.1 23 Local node\n127.0.0.2 8011 user Other\n");
    auto s = start();
    ASSERT_TRUE(s->wait_for("Loaded 2 host(s). Ctrl+A then C to connect."));
    quit(*s);
}

TEST_F(Startup, NoSettingsAtAll) {
    auto s = start();
    ASSERT_TRUE(s->wait_for("No hosts configured. Ctrl+A then O to edit config."));
    quit(*s);
}

TEST_F(Startup, AFifoAsTheSettingsFileIsRefusedAtOnce) {
    // A FIFO that nobody writes to used to hold the program before its screen.
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    auto s = start();
    const std::string notice = "Settings file " + settings + " is not a regular file: not read.";
    ASSERT_TRUE(s->wait_for(notice, std::chrono::seconds(10))) << s->text();
    EXPECT_TRUE(s->wait_for("No hosts configured. Ctrl+A then O to edit config."));
    const std::vector<std::string> rows = s->rows();
    int row = -1;
    for (size_t r = 0; r < rows.size(); r++)
        if (rows[r] == notice) row = static_cast<int>(r);
    ASSERT_GE(row, 0);
    EXPECT_EQ(s->style_at(row, 0).fg, 1) << "in red";
    quit(*s);
    struct stat st {};
    ASSERT_EQ(lstat(settings.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// "Scrollback=100,000", as the manual page once wrote the number, was read as
// 100 lines without a word: it keeps 500, and the output pane says so in red.
TEST_F(Startup, AScrollbackInDigitGroupsKeepsTheDefaultAndSaysSo) {
    write_file(settings, "[Session 1]\nScrollback=100,000\n");
    tmux_screen s(DORLINK_BINARY, 200, 30, {"HOME=" + home});
    const std::string notice = "Scrollback in the settings file has digit group separators: write "
                               "it as one number (100000, not 100,000); 500 lines kept.";
    ASSERT_TRUE(s.wait_for(notice)) << s.text();
    const std::vector<std::string> rows = s.rows();
    int row = -1;
    for (size_t r = 0; r < rows.size(); r++)
        if (rows[r] == notice) row = static_cast<int>(r);
    ASSERT_GE(row, 0);
    EXPECT_EQ(s.style_at(row, 0).fg, 1) << "in red";
    quit(s);
}

// The host editor saves the file; the next start reads it back.
TEST_F(Startup, FileWrittenByTheClientLoadsAgain) {
    {
        auto s = start();
        ASSERT_TRUE(s->wait_for("No hosts configured."));
        s->keys({"C-a"});
        ASSERT_TRUE(s->wait_for("O - Config / Host Editor"));
        s->keys({"o"});
        ASSERT_TRUE(s->wait_for("Config Hosts"));
        s->type("127.0.0.1");
        s->keys({"Tab"});
        s->type("8011");
        s->keys({"Tab"});
        s->type("0a0bc");
        s->keys({"Tab"});
        s->type("s3cret");
        s->keys({"Tab"});
        s->type("My Home");
        s->settle();
        s->keys({"Enter"});
        for (int i = 0; i < 100 && read_file(settings) == "(missing)"; i++) usleep(100 * 1000);
        quit(*s);
    }
    EXPECT_EQ(read_file(settings), "[Session 1]\n"
                                   "MTX=1\nMCOM=1\nMonNODES=0\nMONColour=1\nPortMask=65535\n"
                                   "MUIONLY=1\nMonPorts=8\n"
                                   "\n[Host1]\n"
                                   "Host=127.0.0.1\nPort=8011\nUserName=0a0bc\nPassword=s3cret\n"
                                   "Path=My Home\n");
    struct stat st;
    ASSERT_EQ(stat(settings.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    auto s = start();
    ASSERT_TRUE(s->wait_for("Loaded 1 host(s). Ctrl+A then C to connect."));
    quit(*s);
}

// The row of the screen that begins with `start`, or -1.
int row_starting(tmux_screen& s, const std::string& start) {
    const std::vector<std::string> rows = s.rows();
    for (size_t r = 0; r < rows.size(); r++)
        if (rows[r].rfind(start, 0) == 0) return static_cast<int>(r);
    return -1;
}

// Opens the host editor on the first host and saves it as it stands.
void save_in_host_editor(tmux_screen& s) {
    s.keys({"C-a"});
    ASSERT_TRUE(s.wait_for("O - Config / Host Editor"));
    s.keys({"o"});
    ASSERT_TRUE(s.wait_for("Config Hosts"));
    s.keys({"Enter"});
}

// A save of a file with a password that others could read makes it 0600 and
// says so in yellow.
TEST_F(Startup, TheHostEditorsSaveMakesAFileWithPasswordsPrivateAndSaysSo) {
    const std::string text = "[Host1]\nHost=127.0.0.1\nPort=23\nPassword=s3cret\nPath=N0CALL\n";
    write_file(settings, text);
    ASSERT_EQ(chmod(settings.c_str(), 0644), 0);
    {
        tmux_screen s(DORLINK_BINARY, 240, 30, {"HOME=" + home});
        ASSERT_TRUE(s.wait_for("Loaded 1 host(s)."));
        save_in_host_editor(s);
        const std::string notice = settings + " holds passwords and could be read by others: it "
                                              "is now readable by you only (0600).";
        ASSERT_TRUE(s.wait_for(notice)) << s.text();
        const int row = row_starting(s, notice);
        ASSERT_GE(row, 0);
        EXPECT_EQ(s.style_at(row, 0).fg, 3) << "in yellow";
        quit(s);
    }
    EXPECT_EQ(file_mode(settings), 0600);
}

// Another user's link in place of the settings file is read through, but the
// host editor's save is refused in red, naming the link and its owner.
TEST_F(Startup, TheHostEditorsSaveThroughAnotherUsersLinkIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can make a link another user owns";
    const std::string note = home + "/note.txt";
    const std::string before = "[Host1]\nHost=127.0.0.1\nPort=23\nPassword=s3cret\nPath=N0CALL\n";
    write_file(note, before);
    ASSERT_EQ(chmod(note.c_str(), 0644), 0);
    ASSERT_EQ(symlink(note.c_str(), settings.c_str()), 0);
    ASSERT_EQ(lchown(settings.c_str(), 65534, 65534), 0);
    {
        tmux_screen s(DORLINK_BINARY, 240, 30, {"HOME=" + home});
        ASSERT_TRUE(s.wait_for("Loaded 1 host(s).")) << "read through the link";
        save_in_host_editor(s);
        const std::string refusal =
            "Settings not saved: " + settings + " is a symbolic link owned by ";
        ASSERT_TRUE(s.wait_for(refusal)) << s.text();
        const int row = row_starting(s, refusal);
        ASSERT_GE(row, 0);
        EXPECT_EQ(s.style_at(row, 0).fg, 1) << "in red";
        EXPECT_NE(s.rows()[static_cast<size_t>(row)].find("(uid 65534)"), std::string::npos);
        quit(s);
    }
    EXPECT_EQ(read_file(note), before);
    EXPECT_EQ(file_mode(note), 0644);
}

// Without HOME dorlink read and wrote ./.ZAVDorlink.ini in the directory it was
// started from. Started there with HOME unset, as a user that the password
// database does not know (so that no real home directory is touched), it
// reads neither file of that directory, and the host editor's save says that
// it did not save instead of writing one there.
TEST_F(Startup, WithoutHomeTheWorkingDirectoryWasReadAndWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without an account";
    const std::string work = home + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    const std::string planted = "[Host1]\nHost=127.0.0.1\nPort=23\nPath=Planted\n";
    write_file(work + "/.ZAVDorlink.ini", planted);
    write_file(work + "/.dorlinkrc", "127.0.0.1 23 Legacy\n");
    {
        tmux_screen s("sh -c \"cd '" + work + "' && exec env -u HOME setpriv --reuid=54321 " +
                          "--regid=54321 --clear-groups '" + DORLINK_BINARY + "'\"",
                      100, 30);
        ASSERT_TRUE(s.wait_for("No hosts configured.")) << s.text();
        s.keys({"C-a"});
        ASSERT_TRUE(s.wait_for("O - Config / Host Editor"));
        s.keys({"o"});
        ASSERT_TRUE(s.wait_for("Config Hosts"));
        s.type("127.0.0.1");
        s.settle();
        s.keys({"Enter"});
        ASSERT_TRUE(s.wait_for("Settings not saved: no home directory")) << s.text();
        const std::vector<std::string> rows = s.rows();
        for (int r = 0; r < static_cast<int>(rows.size()); r++)
            if (rows[r].find("Settings not saved") == 0) {
                EXPECT_EQ(s.style_at(r, 0).fg, 1);
            }
        quit(s);
    }
    EXPECT_EQ(read_file(work + "/.ZAVDorlink.ini"), planted);
    EXPECT_EQ(run_capture("LC_ALL=C ls -A '" + work + "'"), ".ZAVDorlink.ini\n.dorlinkrc\n");
    run_capture("rm -rf '" + work + "'");
}

} // namespace
