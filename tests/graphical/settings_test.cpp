// Reading and saving the settings file: the host line scan, the integer keys,
// the key-file round trips with the terminal client's file, and files that the
// key-file reader cannot read.
#include "settings.h"
#include "window.h"
#include "xvfb.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Settings : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(home.path().empty()); }
    std::string ini() const { return home.file(".ZAVDorlink.ini"); }
    void write_ini(std::string_view content) const { ASSERT_TRUE(write_file(ini(), content)); }
    std::string read_ini() const { return read_file(ini()); }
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

} // namespace

TEST(HostLineScan, TakesHostLinesOneToFourAnywhere) {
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

TEST(HostLineScan, OverlongValuesAreCutToTheirField) {
    scan_host_line(("Host1=" + std::string(150, 'h')).c_str());
    scan_host_line("Port1=12345678901234");
    scan_host_line(("User1=" + std::string(100, 'u')).c_str());
    scan_host_line(("Pass1=" + std::string(100, 'p')).c_str());
    EXPECT_EQ(std::string(Host[0]), std::string(99, 'h'));
    EXPECT_EQ(std::string(Port[0]), "123456789");
    EXPECT_EQ(std::string(UserName[0]), std::string(79, 'u'));
    EXPECT_EQ(std::string(Password[0]), std::string(79, 'p'));
}

TEST_F(Settings, HostLinesCountInAnyGroupAndLongLinesAreReadIn1023CharacterPieces) {
    // The second piece of the long line is a line of its own: it sets host 2.
    std::string long_line = "Comment=" + std::string(1023 - 8, 'c') + "Host2=hidden";
    write_ini("[Other]\nHost3=node.example\nPort3=8011\n"
              "[Session 1]\n" +
              long_line + "\nHost5=nobody\nHost0=nobody\nUser4=me\r\n");
    ReadConfig();
    EXPECT_STREQ(Host[2], "node.example");
    EXPECT_STREQ(Port[2], "8011");
    EXPECT_STREQ(Host[1], "hidden");
    EXPECT_STREQ(Host[0], "");
    EXPECT_STREQ(Host[3], "");
    EXPECT_STREQ(UserName[3], "me"); // a CR LF line end is not part of the value
}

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

TEST_F(Settings, PositionAndTheStartLine) {
    struct Case {
        const char* file;
        int gx, gy, width, height;
        const char* line;
    } cases[] = {
        {"[Session 1]\nPosition=100,200,650,400\n", 100, 200, 650, 400,
         "100,200,650,400 100 200 650 400\n"},
        {"[Session 1]\nPosition=5,6\n", 5, 6, 0, 0, "5,6 5 6 0 0\n"},
        {"[Session 1]\nPosition=junk\n", 0, 0, 0, 0, "junk 0 0 0 0\n"},
        {"[Session 1]\nMTX=1\n", 0, 0, 0, 0, "(none) 0 0 0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        gx = gy = width = height = 0;
        write_ini(c.file);
        testing::internal::CaptureStdout();
        ReadConfig();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(gx, c.gx);
        EXPECT_EQ(gy, c.gy);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(Settings, NoFileGivesZerosAndEmptyHosts) {
    testing::internal::CaptureStdout();
    ReadConfig();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(none) 0 0 0 0\n");
    EXPECT_EQ(PortMask, 0);
    EXPECT_EQ(MonPorts, 0);
    EXPECT_EQ(CurrentHost, 0);
    EXPECT_STREQ(Host[0], "");
    EXPECT_FALSE(file_exists(ini())); // reading creates nothing
}

TEST_F(Settings, ExitSaveKeepsTheTerminalClientsGroupsAndAddsItsOwnKeys) {
    write_ini(terminal_client_file);
    ReadConfig();
    Bells = 1;
    ChatMode = 0;
    PosX = 100;
    PosY = 200;
    width = 650;
    height = 400;
    testing::internal::CaptureStdout();
    SaveConfig();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "650 400\n");
    EXPECT_EQ(read_ini(), "[Session 1]\n"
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
    EXPECT_EQ(file_mode(ini()), 0600);
    std::string saved = read_ini();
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
    SaveHost(1);
    EXPECT_EQ(read_ini(), "[Session 1]\nHost2=node.example\nPort2=8011\nUser2=q8abc\nPass2=pw\n");
    EXPECT_EQ(file_mode(ini()), 0600);
    EXPECT_STREQ(Host[1], "node.example");
}

TEST_F(Settings, BackslashInAPasswordDoesNotDoubleWithEverySave) {
    std::strcpy(Password[0], "a\\b");
    SaveHost(0);
    EXPECT_NE(read_ini().find("Pass1=a\\\\b\n"), std::string::npos);
    EXPECT_STREQ(Password[0], "a\\b");
    SaveHost(0);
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
    SaveHost(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "10,20,650,400 10 20 650 400\n");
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

TEST_F(Settings, FileTheReaderCannotParseIsKeptAsACopyBeforeSaving) {
    const std::string old = "[Session 1]\nMTX=1\nthis line is neither a key nor a group\n";
    write_ini(old);
    ReadConfig();
    testing::internal::CaptureStderr();
    SaveConfig();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(ini() + ".unparsable"), old);
    EXPECT_EQ(file_mode(ini() + ".unparsable"), 0600);
    EXPECT_NE(err.find(ini() + ".unparsable"), std::string::npos) << err;
    EXPECT_NE(read_ini().find("Scrollwin=0,0"), std::string::npos);

    // Broken again: an earlier copy is never overwritten.
    write_ini(old + "again\n");
    testing::internal::CaptureStderr();
    SaveHost(0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(ini() + ".unparsable"), old);
    EXPECT_EQ(read_file(ini() + ".unparsable.1"), old + "again\n");
}

TEST_F(Settings, FileThatIsNotUtf8KeepsItsBytes) {
    // The terminal client may store a port name in Latin-1; it must come back unchanged.
    write_ini("[Session 1]\nPortName1=M\xfcnchen\n");
    SaveConfig();
    EXPECT_EQ(read_ini().rfind("[Session 1]\nPortName1=M\xfcnchen\nMTX=0\n", 0), 0u) << read_ini();
    EXPECT_FALSE(file_exists(ini() + ".unparsable"));
}

TEST_F(Settings, FileThatCannotBeCopiedIsNotReplaced) {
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
    ASSERT_EQ(chmod(ini().c_str(), 0200), 0);
    testing::internal::CaptureStderr();
    SaveConfig();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not saved"), std::string::npos) << err;
    chmod(ini().c_str(), 0600);
    EXPECT_EQ(read_ini(), "[Session 1]\nMTX=1\n");
}

TEST_F(Settings, WithoutHomeTheHomeDirectoryOfThePasswordDatabaseIsUsed) {
    unsetenv("HOME");
    char path[ConfigPathSize];
    config_path(path);
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(std::string(path), std::string(pw->pw_dir) + "/.ZAVDorlink.ini");
}
