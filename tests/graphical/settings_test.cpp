// Reading and saving the settings file: the host line scan, the integer keys,
// the key-file round trips with the terminal client's file, and files that the
// key-file reader cannot read.
#include "graphical_state.h"
#include "settings.h"
#include "small_fs.h"
#include "temp_dir.h"
#include "xvfb.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fixture for tests that touch the settings file. googletest builds a new fixture object for each
// test, so each one gets its own `home` and starts with no settings file. ini() names the path
// that ReadConfig, SaveConfig and SaveHost work on, which lets a test write the file, call them
// and compare the bytes.
class Settings : public GraphicalState {
  protected:
    void SetUp() override {
        // The base class sets up the program's global state first; a derived SetUp replaces the
        // base one, so without this call that step would be skipped.
        GraphicalState::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty home path.
        ASSERT_FALSE(home.path().empty());
    }
    std::string ini() const { return home.file(".ZAVDorlink.ini"); }
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper:
    // the test is marked as failed but its next line still runs.
    void write_ini(std::string_view content) const { ASSERT_TRUE(write_file(ini(), content)); }
    std::string read_ini() const { return read_file(ini()); }
    // The host dialog's save: "" when saved, else why not.
    static std::string save_host(int index) {
        // The buffer is read only when SaveHost returns false, so it needs no initial value. The
        // return statement copies the text into a std::string before the array goes out of scope.
        char failure[SaveFailureSize];
        return SaveHost(index, failure) ? "" : failure;
    }
    temp_home home;
};

// A file as the terminal client's save writes it, with a comment added by hand.
const char* terminal_client_file = "# my node list\n"
                                   "[Session 1]\n"
                                   "MTX=1\n"
                                   "MCOM=1\n"
                                   "MonNODES=0\n"
                                   "MONColour=1\n"
                                   "PortMask=65535\n"
                                   "MUIONLY=1\n"
                                   "MonPorts=8\n"
                                   "PortName3=VHF\n"
                                   "\n"
                                   "[Host1]\n"
                                   "Host=qb7xx.example\n"
                                   "Port=8011\n"
                                   "UserName=q8abc\n"
                                   "Password=pw1\n"
                                   "Path=Home node\n";

using HostLineScan = GraphicalState;

} // namespace

// Feeds single lines to scan_host_line without any file. The digit N after the key selects array
// index N-1 and the value starts at offset 6, so "Host3=node.example" puts "node.example" into
// Host[2].
TEST_F(HostLineScan, TakesHostLinesOneToFourAnywhere) {
    // Each row gives one line and the expected content of four watched slots, one per array and
    // each at a different index, so a value that lands in the wrong array or under the wrong
    // number shows up. "Host 3=x" gives "=x" because offset 6 is then the equals sign, while the
    // number is still found after the blank.
    struct Case {
        const char* name;
        const char* line;
        const char* host3;
        const char* port2;
        const char* user1;
        const char* pass4;
    } cases[] = {
        {"Host3", "Host3=node.example", "node.example", "", "", ""},
        {"Port2", "Port2=8011", "", "8011", "", ""},
        {"User1", "User1=q8abc", "", "", "q8abc", ""},
        {"Pass4", "Pass4=secret", "", "", "", "secret"},
        {"value taken verbatim", "Host3= two  words ", " two  words ", "", "", ""},
        {"a doubled backslash reads as one", "Pass4=a\\\\b", "", "", "", "a\\b"},
        {"a leading blank written as \\s", "Pass4=\\sx y", "", "", "", " x y"},
        {"an unknown escape stays as it stands", "Pass4=a\\qb\\", "", "", "", "a\\qb\\"},
        {"the value starts at the seventh character", "Host 3=x", "=x", "", "", ""},
        {"short line gives an empty value", "Host3", "", "", "", ""},
        {"Host5 is ignored", "Host5=x", "", "", "", ""},
        {"Host0 is ignored", "Host0=x", "", "", "", ""},
        {"the terminal client's host keys carry no number", "Host=x", "", "", "", ""},
        {"UserName is not User with a number", "UserName=x", "", "", "", ""},
        {"PortMask is not a port", "PortMask=5", "", "", "", ""},
        {"lower case is not a host line", "host3=x", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scan writes only the field its line names, so the value of an earlier row would
        // otherwise remain and spoil the rows that expect empty fields.
        std::memset(Host, 0, sizeof Host);
        std::memset(Port, 0, sizeof Port);
        std::memset(UserName, 0, sizeof UserName);
        std::memset(Password, 0, sizeof Password);
        scan_host_line(c.line);
        EXPECT_STREQ(Host[2], c.host3);
        EXPECT_STREQ(Port[1], c.port2);
        EXPECT_STREQ(UserName[0], c.user1);
        EXPECT_STREQ(Password[3], c.pass4);
    }
}

TEST_F(HostLineScan, OverlongValuesAreCutToTheirField) {
    // Each value is longer than its field: 150 characters are cut to 99 for the host, 14 digits to
    // the first 9 for the port, and 100 characters to 79 for the user name and the password. The
    // rest is dropped and does not run into the next host's field.
    scan_host_line(("Host1=" + std::string(150, 'h')).c_str());
    scan_host_line("Port1=12345678901234");
    scan_host_line(("User1=" + std::string(100, 'u')).c_str());
    scan_host_line(("Pass1=" + std::string(100, 'p')).c_str());
    EXPECT_EQ(std::string(Host[0]), std::string(99, 'h'));
    EXPECT_EQ(std::string(Port[0]), "123456789");
    EXPECT_EQ(std::string(UserName[0]), std::string(79, 'u'));
    EXPECT_EQ(std::string(Password[0]), std::string(79, 'p'));
}

// Host lines are found by scanning the whole file line by line, without regard to groups, so Host3
// under [Other] counts as much as User4 under [Session 1].
TEST_F(Settings, HostLinesCountInAnyGroupAndLongLinesAreReadIn1023CharacterPieces) {
    // The second piece of the long line is a line of its own: it sets host 2.
    std::string long_line = "Comment=" + std::string(1023 - 8, 'c') + "Host2=hidden";
    // "Comment=" has 8 characters and 1015 times 'c' follow, so the first piece ends exactly at
    // 1023 and the second begins with "Host2=hidden". One 'c' more or less would move the split
    // and the scan would no longer see a host key at the start of a piece.
    write_ini("[Other]\nHost3=node.example\nPort3=8011\n"
              "[Session 1]\n" +
              long_line + "\nHost5=nobody\nHost0=nobody\nUser4=me\r\n");
    ReadConfig();
    EXPECT_STREQ(Host[2], "node.example");
    EXPECT_STREQ(Port[2], "8011");
    EXPECT_STREQ(Host[1], "hidden");
    // Host0 and Host5 lie just outside the range 1 to 4; the first and last slots stay empty, so
    // neither number is brought to its nearest neighbour.
    EXPECT_STREQ(Host[0], "");
    EXPECT_STREQ(Host[3], "");
    EXPECT_STREQ(UserName[3], "me"); // a CR LF line end is not part of the value
}

// The same file serves two readers. Its [Host1] keys, "Host=", "Port=" and "UserName=", have no
// digit and so fill no slot here, while the integer keys of [Session 1] are shared and must
// arrive.
TEST_F(Settings, TerminalClientFileGivesNoHostButItsSharedKeys) {
    write_ini(terminal_client_file);
    ReadConfig();
    for (int i = 0; i < HostCount; ++i) {
        EXPECT_STREQ(Host[i], "");
        EXPECT_STREQ(Port[i], "");
        EXPECT_STREQ(UserName[i], "");
        EXPECT_STREQ(Password[i], "");
    }
    EXPECT_EQ(mtxparam, 1);
    EXPECT_EQ(MCOM, 1);
    EXPECT_EQ(MonNODES, 0);
    EXPECT_EQ(MONColour, 1);
    EXPECT_EQ(PortMask, 65535);
    EXPECT_EQ(muionly, 1);
    EXPECT_EQ(MonPorts, 8);
}

TEST_F(Settings, IntegerKeysMissingOrNotNumbersReadAsZero) {
    // Starting from 7 shows that ReadConfig stores a zero itself: MTX holds text that is no number
    // and MCOM is missing, and both must lose the 7. PortMask=-1 shows that a negative number is a
    // valid value and not an error.
    mtxparam = MCOM = Bells = ChatMode = 7;
    write_ini("[Session 1]\nMTX=abc\nBells=1\nChatMode=1\nPortMask=-1\n");
    ReadConfig();
    EXPECT_EQ(mtxparam, 0);
    EXPECT_EQ(MCOM, 0);
    EXPECT_EQ(Bells, 1);
    EXPECT_EQ(ChatMode, 1);
    EXPECT_EQ(PortMask, -1);
}

TEST_F(Settings, OutOfRangeValuesAreBroughtIntoRange) {
    // The two keys treat bad values differently. CurrentHost is an index from 0 to 3 and falls
    // back to 0, so 4 becomes 0 and not 3; MonPorts is clamped to 0 to 32, so 33 becomes 32 and -5
    // becomes 0.
    struct Case {
        const char* file;
        int current_host, mon_ports;
    } cases[] = {
        {"[Session 1]\nCurrentHost=3\nMonPorts=32\n", 3, 32},
        {"[Session 1]\nCurrentHost=4\nMonPorts=33\n", 0, 32},
        {"[Session 1]\nCurrentHost=-1\nMonPorts=-5\n", 0, 0},
        {"[Session 1]\nCurrentHost=2147483647\nMonPorts=2147483647\n", 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_ini(c.file);
        ReadConfig();
        EXPECT_EQ(CurrentHost, c.current_host);
        EXPECT_EQ(MonPorts, c.mon_ports);
    }
}

// The saved position used to be printed on standard output at every start,
// where it landed in the desktop session's log; reading it prints nothing.
TEST_F(Settings, PositionIsReadWithoutPrintingIt) {
    struct Case {
        const char* file;
        int gx, gy, width, height;
    } cases[] = {
        {"[Session 1]\nPosition=100,200,650,400\n", 100, 200, 650, 400},
        {"[Session 1]\nPosition=5,6\n", 5, 6, 0, 0},
        {"[Session 1]\nPosition=junk\n", 0, 0, 0, 0},
        {"[Session 1]\nMTX=1\n", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        gx = gy = width = height = 0;
        write_ini(c.file);
        testing::internal::CaptureStdout();
        ReadConfig();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(gx, c.gx);
        EXPECT_EQ(gy, c.gy);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(Settings, NoFileGivesZerosAndEmptyHosts) {
    testing::internal::CaptureStdout();
    ReadConfig();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(PortMask, 0);
    EXPECT_EQ(MonPorts, 0);
    EXPECT_EQ(CurrentHost, 0);
    EXPECT_STREQ(Host[0], "");
    EXPECT_FALSE(file_exists(ini())); // reading creates nothing
}

// The exit save edits the text instead of writing it anew. Keys already present get their value on
// their own line; missing ones, here ChatMode, Bells, CurrentHost, Position and Scrollwin, go
// after the last key of [Session 1] and before the blank line that separates the next group.
TEST_F(Settings, ExitSaveKeepsTheTerminalClientsGroupsAndCommentsAndAddsItsOwnKeys) {
    write_ini(terminal_client_file);
    ReadConfig();
    Bells = 1;
    ChatMode = 0;
    // Position is written from PosX and PosY, whereas ReadConfig puts what it reads into gx and
    // gy. A test that saves after reading must therefore set these two itself.
    PosX = 100;
    PosY = 200;
    width = 650;
    height = 400;
    testing::internal::CaptureStdout();
    SaveConfig();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "650 400\n");
    EXPECT_EQ(read_ini(), "# my node list\n"
                          "[Session 1]\n"
                          "MTX=1\n"
                          "MCOM=1\n"
                          "MonNODES=0\n"
                          "MONColour=1\n"
                          "PortMask=65535\n"
                          "MUIONLY=1\n"
                          "MonPorts=8\n"
                          "PortName3=VHF\n"
                          "ChatMode=0\n"
                          "Bells=1\n"
                          "CurrentHost=0\n"
                          "Position=100,200,650,400\n"
                          "Scrollwin=0,0\n"
                          "\n"
                          "[Host1]\n"
                          "Host=qb7xx.example\n"
                          "Port=8011\n"
                          "UserName=q8abc\n"
                          "Password=pw1\n"
                          "Path=Home node\n");
}

TEST_F(Settings, ExitSaveWritesNoHostKeysAndKeepsThoseTheFileHolds) {
    write_ini("[Session 1]\nHost1=one.example\nPass1=x\n");
    ReadConfig();
    // Memory and file now disagree about host 1, and host 2 exists in memory only. Neither change
    // may reach the file, because host keys are written by SaveHost and not by SaveConfig.
    std::strcpy(Host[0], "changed.example");
    std::strcpy(Host[1], "two.example");
    SaveConfig();
    std::string saved = read_ini();
    EXPECT_NE(saved.find("Host1=one.example\n"), std::string::npos);
    EXPECT_NE(saved.find("Pass1=x\n"), std::string::npos);
    EXPECT_EQ(saved.find("changed"), std::string::npos);
    EXPECT_EQ(saved.find("Host2"), std::string::npos);
}

TEST_F(Settings, NewFileIsPrivateToItsOwner) {
    SaveConfig();
    ASSERT_TRUE(file_exists(ini()));
    // The file can hold passwords, so a newly created one is readable and writable by its owner
    // alone. An existing file keeps its own mode instead.
    EXPECT_EQ(file_mode(ini()), 0600);
    std::string saved = read_ini();
    // rfind with position 0 tests only the start of the text, so this is a "starts with" check. It
    // also fixes the order in which the keys are added to a new file.
    EXPECT_EQ(saved.rfind("[Session 1]\nMTX=0\nMCOM=0\nMonNODES=0\nChatMode=0\nBells=0\n"
                          "CurrentHost=0\nMONColour=0\nMonPorts=0\nPortMask=0\nMUIONLY=0\n"
                          "Position=0,0,0,0\nScrollwin=0,0\n",
                          0),
              0u)
        << saved;
}

TEST_F(Settings, HostDialogSaveCreatesTheFileWithTheFourKeysOfThatHost) {
    std::strcpy(Host[1], "node.example");
    std::strcpy(Port[1], "8011");
    std::strcpy(UserName[1], "q8abc");
    std::strcpy(Password[1], "pw");
    // The index counts from 0 and the key number from 1, so saving index 1 writes Host2, Port2,
    // User2 and Pass2. Nothing else is written, not even the integer keys.
    EXPECT_EQ(save_host(1), "");
    EXPECT_EQ(read_ini(), "[Session 1]\nHost2=node.example\nPort2=8011\nUser2=q8abc\nPass2=pw\n");
    EXPECT_EQ(file_mode(ini()), 0600);
    EXPECT_STREQ(Host[1], "node.example");
}

TEST_F(Settings, BackslashInAPasswordDoesNotDoubleWithEverySave) {
    // The password is the three characters a, backslash, b. It is written with the backslash
    // doubled and SaveHost reads the hosts back afterwards, which must undo the doubling;
    // otherwise memory would hold two backslashes and the second save would write four.
    std::strcpy(Password[0], "a\\b");
    EXPECT_EQ(save_host(0), "");
    EXPECT_NE(read_ini().find("Pass1=a\\\\b\n"), std::string::npos);
    EXPECT_STREQ(Password[0], "a\\b");
    EXPECT_EQ(save_host(0), "");
    EXPECT_NE(read_ini().find("Pass1=a\\\\b\n"), std::string::npos);
    EXPECT_STREQ(Password[0], "a\\b");
}

TEST_F(Settings, HostDialogSaveKeepsTheSettingsInMemoryAndReadsTheHostsAgain) {
    write_ini("[Session 1]\nMTX=0\nMCOM=0\nMonNODES=0\nMONColour=0\nMUIONLY=0\nPortMask=1\n"
              "MonPorts=2\nBells=1\nChatMode=0\nCurrentHost=0\nPosition=10,20,650,400\n"
              "Host2=two.example\n");
    ReadConfig();
    // Changed in the menu and by resizing since the start.
    mtxparam = MCOM = MonNODES = MONColour = muionly = 1;
    PortMask = 6;
    MonPorts = 4;
    Bells = 0;
    ChatMode = 1;
    CurrentHost = 3;
    width = 800;
    height = 500;
    copy_field(Host[0], HostSize, "one.example");
    std::strcpy(Host[1], "not saved"); // another host's field comes from the file again
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_host(0), "");
    // Reading the file again prints nothing, as at start.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mtxparam, 1);
    EXPECT_EQ(MCOM, 1);
    EXPECT_EQ(MonNODES, 1);
    EXPECT_EQ(MONColour, 1);
    EXPECT_EQ(muionly, 1);
    EXPECT_EQ(PortMask, 6);
    EXPECT_EQ(MonPorts, 4);
    EXPECT_EQ(Bells, 0);
    EXPECT_EQ(ChatMode, 1);
    EXPECT_EQ(CurrentHost, 3);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 500);
    EXPECT_STREQ(Host[0], "one.example");
    EXPECT_STREQ(Host[1], "two.example");
    // Only the host's keys are written; the others wait for the exit-time save.
    std::string saved = read_ini();
    EXPECT_NE(saved.find("MTX=0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Host1=one.example\n"), std::string::npos) << saved;
}

// A file with lines that are not read is kept as it was in one copy, the
// first; it used to get a new full copy (.unparsable.1, .2, ... up to 100,
// each with the passwords) at every save, after which saving stopped.
TEST_F(Settings, AFileWithLinesThatAreNotReadIsCopiedOnceOnly) {
    const std::string old = "[Session 1]\nMTX=1\nthis line is neither a key nor a group\n";
    write_ini(old);
    ASSERT_EQ(chmod(ini().c_str(), 0600), 0);
    ReadConfig();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveConfig());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(ini() + ".unparsable"), old);
    EXPECT_EQ(file_mode(ini() + ".unparsable"), 0600);
    EXPECT_EQ(err, "ZAVDorlink: " + ini() +
                       " has lines that are not read (line 3 the first); a copy of it as it was "
                       "is kept in " +
                       ini() + ".unparsable\n");
    const std::string saved = read_ini();
    EXPECT_NE(saved.find("\nthis line is neither a key nor a group\n"), std::string::npos)
        << "the odd line stays: " << saved;
    EXPECT_NE(saved.find("Scrollwin=0,0"), std::string::npos);

    // Odd again, and saved again, twice: the first copy stays and no other is made.
    write_ini(old + "again\n");
    for (int i = 0; i < 2; ++i) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(save_host(0), "");
        EXPECT_TRUE(SaveConfig());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(read_file(ini() + ".unparsable"), old);
    EXPECT_EQ(dir_entries(home.path()),
              (std::vector<std::string>{".ZAVDorlink.ini", ".ZAVDorlink.ini.unparsable"}));
    EXPECT_NE(read_ini().find("again\n"), std::string::npos);
}

TEST_F(Settings, FileThatIsNotUtf8KeepsItsBytes) {
    // The terminal client may store a port name in Latin-1; it must come back unchanged.
    write_ini("[Session 1]\nPortName1=M\xfcnchen\n");
    SaveConfig();
    // The byte 0xFC is ü in Latin-1 but is not valid UTF-8 here. The line must pass through byte
    // for byte, with the added keys after it, and must not count as unparsable, so no copy
    // appears.
    EXPECT_EQ(read_ini().rfind("[Session 1]\nPortName1=M\xfcnchen\nMTX=0\n", 0), 0u) << read_ini();
    EXPECT_FALSE(file_exists(ini() + ".unparsable"));
}

TEST_F(Settings, FileThatCannotBeCopiedIsNotReplaced) {
    // File permissions do not stop root from reading, so the case needs two forms: a directory in
    // place of the file for root, and a file without read permission for other users.
    if (geteuid() == 0) {
        // root reads every file; make the file a directory, which nobody can read as text.
        ASSERT_EQ(mkdir(ini().c_str(), 0700), 0);
        testing::internal::CaptureStderr();
        SaveConfig();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("not saved"), std::string::npos) << err;
        EXPECT_FALSE(file_exists(ini() + ".unparsable"));
        return;
    }
    write_ini("[Session 1]\nMTX=1\n");
    // Mode 0200 lets the owner write but not read. A save that replaced the file now would lose
    // content it could neither keep nor copy, so it has to refuse.
    ASSERT_EQ(chmod(ini().c_str(), 0200), 0);
    testing::internal::CaptureStderr();
    SaveConfig();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not saved"), std::string::npos) << err;
    // Read permission must be back before the test itself can compare the content.
    chmod(ini().c_str(), 0600);
    EXPECT_EQ(read_ini(), "[Session 1]\nMTX=1\n");
}

TEST_F(Settings, WithoutHomeTheHomeDirectoryOfThePasswordDatabaseIsUsed) {
    // With HOME gone, config_path has to take the directory from the password entry of the real
    // user id. The test only builds the path and neither reads nor writes the file there, because
    // it belongs to the person running the tests.
    unsetenv("HOME");
    char path[ConfigPathSize];
    config_path(path);
    const passwd* pw = getpwuid(getuid());
    // The entry is dereferenced on the next line, and a user id without one gives null.
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(std::string(path), std::string(pw->pw_dir) + "/.ZAVDorlink.ini");
}

// A file as the terminal client keeps it, with values that lead with blanks and
// tabs (which a key-file reader strips), a CR LF line, a comment, an odd line
// and a group of its own; and the same file after ZAVDorlink's exit save,
// where only the graphical client's own keys have changed or been added.
const char* dorlink_file_with_blanks = "; written by hand\n"
                                       "[Session 1]\n"
                                       "MTX=1\n"
                                       "PortName2=  two blanks\n"
                                       "PortName3=\tVHF\t\n"
                                       "MonPorts=8\r\n"
                                       "\n"
                                       "[Host1]\n"
                                       "Host= node.example\n"
                                       "Port=8011\n"
                                       "UserName=N0CALL\n"
                                       "Password= s3cret\n"
                                       "Path=\t\tTabbed name \n"
                                       "[Notes]\n"
                                       "  Say = a\\sb \\\\ c\n";
// Rewritten lines keep their own line end: MTX stays with LF, MonPorts with CR LF. The added keys
// take the line end of the last key of the group, MonPorts, and so end in CR LF too. Blanks, tabs
// and backslashes in lines the save does not own are copied as they are.
const char* dorlink_file_after_exit_save = "; written by hand\n"
                                           "[Session 1]\n"
                                           "MTX=0\n"
                                           "PortName2=  two blanks\n"
                                           "PortName3=\tVHF\t\n"
                                           "MonPorts=3\r\n"
                                           "MCOM=0\r\n"
                                           "MonNODES=0\r\n"
                                           "ChatMode=1\r\n"
                                           "Bells=1\r\n"
                                           "CurrentHost=2\r\n"
                                           "MONColour=0\r\n"
                                           "PortMask=-2\r\n"
                                           "MUIONLY=0\r\n"
                                           "Position=-5,7,650,400\r\n"
                                           "Scrollwin=0,0\r\n"
                                           "\n"
                                           "[Host1]\n"
                                           "Host= node.example\n"
                                           "Port=8011\n"
                                           "UserName=N0CALL\n"
                                           "Password= s3cret\n"
                                           "Path=\t\tTabbed name \n"
                                           "[Notes]\n"
                                           "  Say = a\\sb \\\\ c\n";

TEST_F(Settings, LeadingBlanksOfTheTerminalClientsPasswordSurviveTheExitSave) {
    write_ini(dorlink_file_with_blanks);
    ReadConfig();
    EXPECT_EQ(mtxparam, 1);
    EXPECT_EQ(MonPorts, 8);
    mtxparam = 0;
    MonPorts = 3;
    ChatMode = Bells = 1;
    CurrentHost = 2;
    // Negative values for the mask and the x position check that the sign survives the way into
    // the file and back.
    PortMask = -2;
    PosX = -5;
    PosY = 7;
    width = 650;
    height = 400;
    EXPECT_TRUE(SaveConfig());
    EXPECT_EQ(read_ini(), dorlink_file_after_exit_save);
    // Started and closed again without a change: the same bytes.
    settings_reset();
    // The values for the second save now come from the file, so equal bytes show that reading and
    // writing are exact opposites of each other.
    ReadConfig();
    PosX = gx; // where the window is placed at start
    PosY = gy;
    EXPECT_TRUE(SaveConfig());
    EXPECT_EQ(read_ini(), dorlink_file_after_exit_save);
}

// Saves values that are easily damaged by trimming or escaping, forgets them, reads them back and
// compares. The texts are the content in memory: a password or port holding a backslash and an s
// must not come back as a blank, so the backslash has to be escaped in the file.
TEST_F(Settings, OwnValuesRoundTripExactly) {
    struct Case {
        const char* name;
        const char* host;
        const char* port;
        const char* user;
        const char* password;
    } cases[] = {
        {"plain", "node.example", "8011", "N0CALL", "pw"},
        {"leading blanks and tabs", "  node", " 23", "\tN0CALL", " s3cret"},
        {"blanks and tabs inside and after", "a b\tc ", "telnet", "x\t", "p w "},
        {"backslashes and escapes as text", "\\\\", "\\s", "\\n\\t", "a\\b\\"},
        {"empty", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same file, which has no Host4 keys, so the save has to add them
        // and no row sees the values of another.
        write_ini(dorlink_file_with_blanks);
        settings_reset();
        copy_field(Host[3], HostSize, c.host);
        copy_field(Port[3], PortSize, c.port);
        copy_field(UserName[3], UserNameSize, c.user);
        copy_field(Password[3], PasswordSize, c.password);
        // Two saves are needed to store everything: this one writes the four keys of the host, and
        // SaveConfig below writes the integers and the position.
        EXPECT_EQ(save_host(3), "");
        mtxparam = MCOM = MonNODES = MONColour = muionly = 1;
        // The limits of the 32-bit integers and, for the position, of 16-bit ones show that no
        // value is cut on the way. ChatMode -7 shows that it is stored as given and not turned
        // into 0 or 1.
        PortMask = INT32_MIN;
        MonPorts = 32;
        ChatMode = -7;
        Bells = INT32_MAX;
        CurrentHost = 3;
        PosX = -32768;
        PosY = 32767;
        width = 1;
        height = 0;
        EXPECT_TRUE(SaveConfig());
        settings_reset();
        ReadConfig();
        EXPECT_STREQ(Host[3], c.host);
        EXPECT_STREQ(Port[3], c.port);
        EXPECT_STREQ(UserName[3], c.user);
        EXPECT_STREQ(Password[3], c.password);
        // Each of the five flags was set to 1, so their sum is 5 when they all came back.
        EXPECT_EQ(mtxparam + MCOM + MonNODES + MONColour + muionly, 5);
        EXPECT_EQ(PortMask, INT32_MIN);
        EXPECT_EQ(MonPorts, 32);
        EXPECT_EQ(ChatMode, -7);
        EXPECT_EQ(Bells, INT32_MAX);
        EXPECT_EQ(CurrentHost, 3);
        // Position was written from PosX and PosY but is read into gx and gy.
        EXPECT_EQ(gx, -32768);
        EXPECT_EQ(gy, 32767);
        EXPECT_EQ(width, 1);
        EXPECT_EQ(height, 0);
        // The terminal client's lines are still as it wrote them.
        std::string saved = read_ini();
        EXPECT_NE(saved.find("[Host1]\nHost= node.example\nPort=8011\nUserName=N0CALL\n"
                             "Password= s3cret\nPath=\t\tTabbed name \n[Notes]\n  Say = a\\sb "
                             "\\\\ c\n"),
                  std::string::npos)
            << saved;
    }
}

TEST_F(Settings, KeysAreFoundAsTheKeyFileReaderFoundThem) {
    // Fixes the parsing rules: blanks around key and value are ignored, the last duplicate wins
    // (5, then 6, gives 6), and a group that appears twice counts as one. A leading plus is
    // accepted, but hexadecimal text and numbers beyond 32 bits give 0 and are not clamped.
    // "[Session 10]" must not match by its beginning.
    struct Case {
        const char* file;
        int mtx;
    } cases[] = {
        {"[Session 1]\nMTX=1\n", 1},
        {"[Session 1]\nMTX = 2\n", 2},
        {"[Session 1]\n  MTX=3 \n", 3},
        {"[Session 1] \r\nMTX=\t4\r\n", 4},
        {"[Session 1]\nMTX=5\nMTX=6\n", 6},
        {"[Session 1]\nMTX=7\n[Other]\nMTX=8\n[Session 1]\nMCOM=1\n", 7},
        {"[Session 1]\nMTX=+9\n", 9},
        {"[Session 1]\nMTX=0x5\n", 0},
        {"[Session 1]\nMTX=99999999999\n", 0},
        {"[Session 1]\nMTX=-2147483648\n", INT32_MIN},
        {"[Session 10]\nMTX=1\n", 0},
        {"[Session 1]\nMTX=5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_ini(c.file);
        // No reset is needed between rows, since ReadConfig sets a missing key to 0. The row with
        // [Session 10] depends on that, as the row before it leaves INT32_MIN.
        ReadConfig();
        EXPECT_EQ(mtxparam, c.mtx);
    }
}

TEST_F(Settings, SaveRewritesEveryLineOfItsKeysAndAddsTheMissingOnesToTheLastSessionGroup) {
    struct Case {
        const char* name;
        const char* file;
        const char* saved;
    } cases[] = {
        {"duplicates all get the value",
         "[Session 1]\nHost1=a\n[X]\nk=v\n[Session 1]\n Host1 = b\n",
         "[Session 1]\nHost1=n\n[X]\nk=v\n[Session 1]\nHost1=n\nPort1=\nUser1=\nPass1=\n"},
        {"after the last key, not before the comments of the next group",
         "[Session 1]\nMTX=1\n\n# the hosts\n[Host1]\n",
         "[Session 1]\nMTX=1\nHost1=n\nPort1=\nUser1=\nPass1=\n\n# the hosts\n[Host1]\n"},
        {"a last line without a line end", "[Session 1]",
         "[Session 1]\nHost1=n\nPort1=\nUser1=\nPass1=\n"},
        {"nothing to add after a last line without a line end",
         "[Session 1]\nHost1=a\nPort1=\nUser1=\nPass1=",
         "[Session 1]\nHost1=n\nPort1=\nUser1=\nPass1="},
        {"no such group", "[Host1]\nHost=x",
         "[Host1]\nHost=x\n\n[Session 1]\nHost1=n\nPort1=\nUser1=\nPass1=\n"},
        {"other groups' keys of the same name stay", "[Other]\nHost1=old\n",
         "[Other]\nHost1=old\n\n[Session 1]\nHost1=n\nPort1=\nUser1=\nPass1=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_reset();
        std::strcpy(Host[0], "n");
        char out[4096];
        std::size_t len = 0;
        ASSERT_TRUE(format_host_save(c.file, 0, out, len));
        EXPECT_EQ(std::string(out, len), c.saved);
    }
}

// The save's target, for the cases that make it something else.
struct saved_over {
    std::string bytes;
    int mode;
};

// The save itself (links, modes, a write that fails) is the shared atomic
// save's, tested with it; here what ZAVDorlink makes of its answers. A file
// with a password that others could read is made 0600, and both saves say so:
// the exit save on standard error, the host dialog's in its message.
TEST_F(Settings, PasswordsNeverStayInAFileOthersCanRead) {
    const std::string notice = ini() + " holds passwords and could be read by others: it is now "
                                       "readable by you only (0600)";
    write_ini("[Session 1]\nMTX=1\n");
    ASSERT_EQ(chmod(ini().c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveConfig());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(file_mode(ini()), 0644) << "no password: the mode stays";
    std::strcpy(Password[1], "s3cret");
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_host(1), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZAVDorlink: " + notice + "\n");
    EXPECT_EQ(settings_private_notice(), notice);
    EXPECT_EQ(file_mode(ini()), 0600);
    // Through a link, the file it names; the exit save says so too.
    const std::string real = home.file("real.ini");
    ASSERT_EQ(rename(ini().c_str(), real.c_str()), 0);
    ASSERT_EQ(chmod(real.c_str(), 0604), 0);
    ASSERT_EQ(symlink("real.ini", ini().c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveConfig());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZAVDorlink: " + real + notice.substr(ini().size()) + "\n");
    EXPECT_EQ(file_mode(real), 0600);
    struct stat st;
    ASSERT_EQ(lstat(ini().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(read_file(real).find("Pass2=s3cret\n"), std::string::npos);
    EXPECT_EQ(save_host(0), "");
    EXPECT_STREQ(settings_private_notice(), "") << "each save starts without a notice";
}

// Another user's link in place of the settings file used to get the keys
// appended into the file it names (and an .unparsable copy beside it). Both
// saves are refused, naming the link and its owner; reading through it is fine.
TEST_F(Settings, ASaveThroughALinkThatAnotherUserOwnsIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: only root can make a link that another user owns";
    const std::string note = home.file("note.txt");
    ASSERT_TRUE(write_file(note, "[Session 1]\nHost1=linked.example\nnot a settings line\n"));
    ASSERT_EQ(chmod(note.c_str(), 0644), 0);
    ASSERT_EQ(symlink(note.c_str(), ini().c_str()), 0);
    ASSERT_EQ(lchown(ini().c_str(), 65534, 65534), 0);
    testing::internal::CaptureStdout();
    ReadConfig();
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(Host[0], "linked.example") << "read through the link";
    const std::string refusal = ini() + " is a symbolic link owned by ";
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SaveConfig());
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("ZAVDorlink: the settings are not saved: " + refusal, 0), 0u) << err;
    EXPECT_NE(err.find("(uid 65534)"), std::string::npos) << err;
    const std::string host_failure = save_host(0);
    EXPECT_EQ(host_failure.rfind(refusal, 0), 0u) << host_failure;
    EXPECT_EQ(read_file(note), "[Session 1]\nHost1=linked.example\nnot a settings line\n");
    EXPECT_EQ(file_mode(note), 0644);
    EXPECT_EQ(dir_entries(home.path()), (std::vector<std::string>{".ZAVDorlink.ini", "note.txt"}));
    struct stat st;
    ASSERT_EQ(lstat(ini().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(Settings, FailedWriteLeavesTheOldFileWholeAndIsReported) {
    const std::string old = dorlink_file_with_blanks;
    write_ini(old);
    ReadConfig();
    std::string err, host_failure;
    bool exit_saved;
    {
        // Room for the captured message, not for the new settings file.
        file_size_limit limit(200);
        ASSERT_TRUE(limit.ok());
        testing::internal::CaptureStderr();
        exit_saved = SaveConfig();
        err = testing::internal::GetCapturedStderr();
        host_failure = save_host(0);
    }
    EXPECT_FALSE(exit_saved);
    EXPECT_EQ(read_ini(), old);
    EXPECT_NE(err.find("ZAVDorlink: the settings are not saved: " + ini() +
                       ": File too large; "
                       "the file is left as it was\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(host_failure, ini() + ": File too large");
    EXPECT_EQ(read_ini(), old);
    // No half-written new file is left beside it.
    EXPECT_EQ(dir_entries(home.path()), std::vector<std::string>{".ZAVDorlink.ini"});
}

TEST_F(Settings, SaveOnAFullFileSystemLeavesTheOldFileWhole) {
    std::string dir = home.file("small");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // Mounting needs rights that an ordinary user or a container often lacks, so a failed mount
    // skips the test instead of failing it.
    small_tmpfs fs(dir, "64k", "mode=0700", MS_NOSUID | MS_NODEV);
    if (!fs.ok())
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(fs.error());
    // The settings path follows HOME, so this moves the file onto the small file system. The old
    // file must be written before the filler takes the remaining space.
    setenv("HOME", dir.c_str(), 1);
    std::string path = dir + "/.ZAVDorlink.ini";
    const std::string old = dorlink_file_with_blanks;
    ASSERT_TRUE(write_file(path, old));
    // Fill every block that is left.
    std::string filler = dir + "/filler";
    FILE* f = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string block(4096, 'x');
    // The loop ends at the first short write. The bound of 64 blocks, 256 KiB or four times the
    // size of the file system, ends it in case the space does not run out.
    for (int i = 0; i < 64 && std::fwrite(block.data(), 1, block.size(), f) == block.size(); ++i) {
    }
    std::fclose(f);
    ReadConfig();
    std::strcpy(Password[0], std::string(70, 'p').c_str());
    testing::internal::CaptureStderr();
    bool saved = SaveConfig();
    std::string err = testing::internal::GetCapturedStderr();
    std::string host_failure = save_host(0);
    // The content is read before the filler is removed, while the file system is still full, so it
    // is the state that the failed saves left.
    std::string after = read_file(path);
    unlink(filler.c_str());
    EXPECT_FALSE(saved);
    EXPECT_EQ(after, old);
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_EQ(host_failure, path + ": No space left on device");
}

// Runs `body` in a child process that is ended after 5 seconds; returns its
// standard error, or "(hung)" when it had to be ended.
template <class F>
std::string in_child(const std::string& err_file, F body) {
    // The child gets a copy of the globals, so what ReadConfig or SaveConfig changes there does
    // not reach the parent; the text in `err_file` is the only result.
    pid_t pid = fork();
    if (pid == 0) {
        // SIGALRM ends the process by default, so a body that blocks, for example on opening a
        // FIFO, cannot stop the whole test run.
        alarm(5);
        std::freopen(err_file.c_str(), "w", stderr);
        body();
        std::fflush(stderr);
        // The child must not return into the test and run the rest of it a second time. _exit also
        // skips exit handlers and the flushing of output buffers copied from the parent, which is
        // why standard error is flushed by hand first.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An end by any signal counts here, so a crash in the body is reported as "(hung)" too.
    if (!WIFEXITED(status)) return "(hung)";
    return read_file(err_file);
}

TEST_F(Settings, SettingsFileThatIsNoRegularFileIsNeitherReadNorWritten) {
    struct Case {
        const char* name;
        int (*make)(const char* path);
    } cases[] = {
        {"FIFO", [](const char* p) { return mkfifo(p, 0600); }},
        {"directory", [](const char* p) { return mkdir(p, 0700); }},
        {"device", [](const char* p) { return mknod(p, S_IFCHR | 0600, makedev(1, 3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = ini();
        if (c.make(path.c_str()) != 0) {
            ASSERT_EQ(std::string(c.name), "device") << std::strerror(errno);
            continue; // only root makes devices
        }
        struct stat before;
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        std::string err = in_child(home.file("err"), [] {
            ReadConfig();
            std::fprintf(stderr, "read\n");
        });
        EXPECT_EQ(err, "ZAVDorlink: " + path +
                           " is not a regular file; it is not read and not "
                           "written\nread\n");
        err = in_child(home.file("err"), [] { SaveConfig(); });
        EXPECT_EQ(err, "ZAVDorlink: the settings are not saved: " + path +
                           " is not a regular file; the file is left as it was\n");
        EXPECT_EQ(save_host(0), path + " is not a regular file");
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISDIR(before.st_mode))
            rmdir(path.c_str());
        else
            unlink(path.c_str());
        unlink(home.file("err").c_str());
    }
}

TEST_F(Settings, MessageAboutAnUnreadableFileNamesTheLineByNumberOnly) {
    write_ini("[Session 1]\nPass1=s3cret\n\x1b]0;owned\x07 s3cret\n");
    ASSERT_EQ(chmod(ini().c_str(), 0600), 0); // no notice about its mode
    testing::internal::CaptureStderr();
    ReadConfig();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZAVDorlink: " + ini() +
                  ": ignored line 3 (neither a group, a key nor a comment, or a key before the "
                  "first group)\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveConfig());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ZAVDorlink: " + ini() +
                       " has lines that are not read (line 3 the first); a copy of it as it was "
                       "is kept in " +
                       ini() + ".unparsable\n");
}

// Everything a start takes from the file, to compare two loads.
std::vector<std::int32_t> loaded_values() {
    return {PortMask, mtxparam,    MCOM,      MonNODES,   MONColour, muionly, MonPorts, ChatMode,
            Bells,    CurrentHost, Reconnect, Scrollback, gx,        gy,      width,    height};
}

// Each kind of line that the key-file reader refused used to cost the whole
// file: all zeros were read and saved over it. Now every line that can be
// read counts, the others are named on standard error, and a start after
// the save reads back exactly what was saved.
TEST_F(Settings, EachKindOfOddLineCostsNothingInALoadSaveLoad) {
    const std::string keys = "PortMask=5\nMTX=1\nMONColour=1\nBells=1\nPosition=10,20,650,400\n";
    const struct {
        const char* name;
        std::string file;
        const char* err; // what the start says on standard error
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF[Session 1]\n" + keys, ""},
        {"a key above the first group", "MTX=0\n[Session 1]\n" + keys, "ignored line 1 "},
        {"a stray word", "[Session 1]\nhello\n" + keys, "ignored line 2 "},
        {"a remark after the group header", "[Session 1] # mine\n" + keys, ""},
        {"a line of NUL bytes", "[Session 1]\n" + std::string(6, '\0') + "\n" + keys,
         "ignored line 2 "},
        {"a group header with words after it, and a key before any group",
         "Bells=0\n[Other]\nx=1\n[Session 1] and more\n" + keys, "ignored lines 1, 4 "},
        {"a key without a name, and a group without one", "[Session 1]\n=5\n[]\n" + keys,
         "ignored lines 2, 3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zav_reset_all();
        write_ini(c.file);
        ASSERT_EQ(chmod(ini().c_str(), 0600), 0);
        unlink((ini() + ".unparsable").c_str());
        testing::internal::CaptureStderr();
        ReadConfig();
        const std::string err = testing::internal::GetCapturedStderr();
        if (*c.err)
            EXPECT_EQ(err, "ZAVDorlink: " + ini() + ": " + c.err +
                               "(neither a group, a key nor a comment, or a key before the first "
                               "group)\n");
        else
            EXPECT_EQ(err, "");
        const bool in_session = c.file.find("[Session 1] and more") == std::string::npos;
        EXPECT_EQ(PortMask, in_session ? 5 : 0);
        EXPECT_EQ(mtxparam, in_session ? 1 : 0);
        EXPECT_EQ(Bells, in_session ? 1 : 0);
        PosX = gx;
        PosY = gy;
        const std::vector<std::int32_t> before = loaded_values();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(SaveConfig());
        testing::internal::GetCapturedStderr();
        const std::string saved = read_ini();
        EXPECT_EQ(file_exists(ini() + ".unparsable"), *c.err != '\0');
        zav_reset_all();
        testing::internal::CaptureStderr();
        ReadConfig();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded_values(), before) << saved;
        PosX = gx;
        PosY = gy;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(SaveConfig());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_ini(), saved) << "a second close writes the same bytes";
    }
}

// A number followed by a blank and a remark reads as the key-file reader and
// dorlink read it, and a save keeps the user's line unless its value changed
// (it used to read 0 and write PortMask=0 over the line).
TEST_F(Settings, ARemarkAfterANumberIsReadAsTheNumberAndTheLineIsKept) {
    const std::string file = "[Session 1]\nPortMask=5 # ports 1 and 3\nMTX=1 ; on\n"
                             "Scrollback=20000 # lines per pane\nMCOM=1\t# tab\nMonNODES=1x\n"
                             "MUIONLY=7 junk\n";
    write_ini(file);
    ReadConfig();
    EXPECT_EQ(PortMask, 5);
    EXPECT_EQ(mtxparam, 1);
    EXPECT_EQ(Scrollback, 20000);
    EXPECT_EQ(MCOM, 1);
    EXPECT_EQ(MonNODES, 0) << "a letter right after the digits is no number";
    EXPECT_EQ(muionly, 7) << "after a blank, anything, as the key-file reader took it";
    EXPECT_TRUE(SaveConfig());
    std::string saved = read_ini();
    EXPECT_EQ(saved.rfind("[Session 1]\nPortMask=5 # ports 1 and 3\nMTX=1 ; on\n"
                          "Scrollback=20000 # lines per pane\nMCOM=1\t# tab\nMonNODES=0\n"
                          "MUIONLY=7 junk\n",
                          0),
              0u)
        << saved;
    PortMask = 6;
    EXPECT_TRUE(SaveConfig());
    saved = read_ini();
    EXPECT_EQ(saved.rfind("[Session 1]\nPortMask=6\nMTX=1 ; on\n", 0), 0u) << saved;
}

// A file at the size limit grew past it at the exit save, and the next start
// refused it: the hosts vanished and every later save was refused. A save
// that would pass the limit is refused before anything is written.
TEST_F(Settings, ASaveNeverWritesAFileTheNextStartRefuses) {
    std::string file = "[Session 1]\nHost1=node.example\nPort1=\nUser1=\nPass1=pw\nMTX=1\n# ";
    file += std::string(SettingsFileMax - file.size() - 1, 'x') + "\n";
    ASSERT_EQ(file.size(), SettingsFileMax);
    write_ini(file);
    ASSERT_EQ(chmod(ini().c_str(), 0600), 0);
    ReadConfig();
    EXPECT_STREQ(Host[0], "node.example");
    const std::string refusal = "the settings would be larger than 1048576 bytes, which the next "
                                "start does not read";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveConfig());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZAVDorlink: the settings are not saved: " + refusal +
                  "; the file is left as it was\n");
    std::strcpy(Password[0], "a longer password");
    EXPECT_EQ(save_host(0), refusal);
    EXPECT_EQ(read_ini(), file);
    // A save that keeps the file at the limit goes through.
    settings_reset();
    ReadConfig();
    mtxparam = 1;
    std::strcpy(Host[0], "node.example");
    std::strcpy(Password[0], "pw");
    EXPECT_EQ(save_host(0), "") << "every key of the host stands in the file already";
    EXPECT_EQ(read_ini(), file);
}

// Reconnect is read as on or off; the exit save writes it when on, sets it
// where the file has it, and adds nothing to a file that never had it.
TEST_F(Settings, ReconnectIsSavedWhenOnOrWhereTheFileHasIt) {
    const std::string head = "[Session 1]\nMTX=1\n";
    const std::string own = "MCOM=0\nMonNODES=0\nChatMode=0\nBells=0\nCurrentHost=0\nMONColour=0\n"
                            "MonPorts=0\nPortMask=0\nMUIONLY=0\nPosition=0,0,0,0\nScrollwin=0,0\n";
    const struct {
        const char* name;
        std::string file;
        std::int32_t read; // Reconnect after ReadConfig
        std::int32_t set;  // the user's choice before the save
        std::string saved;
    } cases[] = {
        {"absent and off", head, 0, 0, head + own},
        {"absent, switched on", head, 0, 1, head + own + "Reconnect=1\n"},
        {"on, switched off", head + "Reconnect=1\n", 1, 0, head + "Reconnect=0\n" + own},
        {"on stays on", head + "Reconnect=1\n", 1, 1, head + "Reconnect=1\n" + own},
        {"any non-zero is on", head + "Reconnect=7\n", 1, 1, head + "Reconnect=1\n" + own},
        {"not a number is off", head + "Reconnect=yes\n", 0, 0, head + "Reconnect=0\n" + own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zav_reset_all();
        write_ini(c.file);
        testing::internal::CaptureStdout();
        ReadConfig();
        EXPECT_EQ(Reconnect, c.read);
        Reconnect = c.set;
        SaveConfig();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(read_ini(), c.saved);
    }
}

// Scrollback is dorlink's key; ZAVDorlink takes it, in range, as the bound
// of its panes, and its saves leave it as the file has it.
TEST_F(Settings, ScrollbackIsTakenInRangeAndLeftAsTheFileHasIt) {
    const struct {
        const char* line;
        std::int32_t value;
    } cases[] = {{"", 0},
                 {"Scrollback=20000\n", 20000},
                 {"Scrollback=50\n", 100},
                 {"Scrollback=0\n", 100},
                 {"Scrollback=250000\n", 100000},
                 {"Scrollback=x\n", 100},
                 {"Scrollback=20000 # lines per pane\n", 20000},
                 // Digit groups are no number: the panes keep their own bound.
                 {"Scrollback=100,000\n", 0},
                 {"Scrollback=1.000\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        zav_reset_all();
        const std::string file = std::string("[Session 1]\nMTX=1\n") + c.line;
        write_ini(file);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ReadConfig();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Scrollback, c.value);
        const bool groups = std::string_view(c.line).find_first_of(",.") != std::string::npos;
        EXPECT_EQ(err, groups ? "ZAVDorlink: " + ini() +
                                    ": Scrollback has digit group separators: write it as one "
                                    "number (100000, not 100,000); the panes keep their 10000 "
                                    "lines\n"
                              : "");
        SaveConfig();
        testing::internal::GetCapturedStdout();
        const std::string saved = read_ini();
        EXPECT_EQ(saved.substr(0, file.size()), file);
        EXPECT_EQ(saved.find("Scrollback", file.size()), std::string::npos);
    }
}

// The check that falls back to saving in place ran before the reason was
// taken, so a home folder that takes no new file said "No such file or
// directory" where the truth is "Permission denied".
TEST_F(Settings, SaveIntoAFolderThatTakesNoNewFileSaysPermissionDenied) {
    // The messages go to a folder of their own, because the home folder is about to refuse new
    // files and must be empty at the end.
    temp_dir out{"zav-err"};
    ASSERT_EQ(chmod(home.path().c_str(), 0555), 0);
    // The child opens its error file before it gives up root, so it can still write there
    // afterwards. The group has to be changed before the user, since a process that is no longer
    // root may not change its group. The parent keeps its rights and can undo the chmod.
    std::string err = in_child(out.file("err"), [] {
        // Root may write anywhere: the save runs as an ordinary user.
        if (geteuid() == 0 &&
            (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
            std::fprintf(stderr, "cannot drop privileges\n");
        std::fprintf(stderr, "%s\n", save_host(0).c_str());
    });
    // Removing files from a folder needs write permission on it, so the mode is restored before
    // any check.
    ASSERT_EQ(chmod(home.path().c_str(), 0700), 0);
    EXPECT_EQ(err, ini() + ": Permission denied\n");
    // The failed save left nothing behind, neither a settings file nor a partly written new one.
    EXPECT_EQ(dir_entries(home.path()), std::vector<std::string>{});
}
