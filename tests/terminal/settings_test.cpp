// The settings file reader and writer and the legacy host list, each test in a
// private home directory.
#include "../support/small_fs.h"
#include "../support/temp_dir.h"
#include "../support/terminal_state.h"
#include "../support/test_files.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "client.h"
#include "panes.h"
#include "ports.h"
#include "reconnect.h"
#include "settings.h"

namespace {

// The client state as load_config leaves it at program start.
void startup_state() {
    dorlink_reset_all();
}

std::string saved_text() {
    char buf[CONFIG_TEXT_BYTES];
    int len = format_config(buf, sizeof buf);
    return len < 0 ? "(overflow)" : std::string(buf, static_cast<size_t>(len));
}

// Each test gets its own home directory.
class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(home_dir.path().empty());
        home = home_dir.path();
        settings = home + "/.ZAVDorlink.ini";
        legacy = home + "/.dorlinkrc";
        dorlink_reset_all(); // also forgets the settings path formed by the last test
        startup_state();
    }

    // Loads text as the settings file, from the state at program start.
    void load_settings(const std::string& text) {
        write_file(settings, text);
        startup_state();
        load_config();
    }
    void load_legacy(const std::string& text) {
        unlink(settings.c_str());
        write_file(legacy, text);
        startup_state();
        load_config();
    }

    temp_home home_dir{"dorlink-config"};
    std::string home, settings, legacy;
};

const char* const session_defaults = "[Session 1]\n"
                                     "MTX=1\nMCOM=1\nMonNODES=0\nMONColour=1\nPortMask=65535\n"
                                     "MUIONLY=1\n";

TEST_F(Settings, LinesAndKeysAreReadExactly) {
    struct Case {
        const char* name;
        std::string text;
        std::function<void()> check;
    };
    const std::string long_host(120, 'h');
    const Case cases[] = {
        {"every session key",
         "[Session 1]\nMTX=0\nMCOM=0\nMonNODES=1\nMONColour=0\n"
         "PortMask=5\nMUIONLY=0\nMonPorts=8\n",
         [] {
             EXPECT_EQ(mon_tx, 0);
             EXPECT_EQ(mon_com, 0);
             EXPECT_EQ(mon_nodes, 1);
             EXPECT_EQ(mon_colour, 0);
             EXPECT_EQ(port_mask, 5);
             EXPECT_EQ(mon_ui_only, 0);
         }},
        {"blank before = makes another key", "[Session 1]\nMTX = 0\nMTX =0\n",
         [] { EXPECT_EQ(mon_tx, 1); }},
        {"blank after = is skipped by the number", "[Session 1]\nMCOM= 0\n",
         [] { EXPECT_EQ(mon_com, 0); }},
        {"text reads as 0", "[Session 1]\nMTX=abc\n", [] { EXPECT_EQ(mon_tx, 0); }},
        {"number then text", "[Session 1]\nPortMask=-12abc\n", [] { EXPECT_EQ(port_mask, -12); }},
        {"all 32 bits", "[Session 1]\nPortMask=4294967295\n", [] { EXPECT_EQ(port_mask, -1); }},
        {"leading blank ignored", "[Session 1]\n MTX=0\n", [] { EXPECT_EQ(mon_tx, 1); }},
        {"keys compared by case", "[Session 1]\nmtx=0\nMonNodes=1\n",
         [] {
             EXPECT_EQ(mon_tx, 1);
             EXPECT_EQ(mon_nodes, 0);
         }},
        {"section compared exactly", "[session 1]\nMTX=0\n[Session 1 ]\nMCOM=0\n",
         [] {
             EXPECT_EQ(mon_tx, 1);
             EXPECT_EQ(mon_com, 1);
         }},
        {"text after ] ignored", "[Session 1] trailing\nMTX=0\n", [] { EXPECT_EQ(mon_tx, 0); }},
        {"keys before a header ignored", "MTX=0\nHost=x\n[Session 1]\n",
         [] {
             EXPECT_EQ(mon_tx, 1);
             EXPECT_EQ(num_hosts, 0);
         }},
        {"comments and lines without =", "[Session 1]\n#MTX=0\n;MCOM=0\nMonNODES\n",
         [] {
             EXPECT_EQ(mon_tx, 1);
             EXPECT_EQ(mon_com, 1);
         }},
        {"[ without ] changes nothing", "[Session 1]\n[Host1\nMTX=0\n",
         [] {
             EXPECT_EQ(mon_tx, 0);
             EXPECT_EQ(num_hosts, 0);
         }},
        {"last one wins", "[Session 1]\nMTX=0\nMTX=7\n", [] { EXPECT_EQ(mon_tx, 7); }},
        {"the graphical client's keys ignored",
         "[Session 1]\nHost1=gui\nPort1=23\nUser1=u\nPass1=p\nChatMode=1\nBells=1\n"
         "CurrentHost=2\nPosition=1,2,3,4\nScrollwin=0,0\n",
         [] {
             EXPECT_EQ(num_hosts, 0);
             EXPECT_EQ(hosts[0].host, std::string());
         }},
        {"port names",
         "[Session 1]\nPortName1=VHF\nPortName05=Five\nPortName32=Last\n"
         "PortName0=Zero\nPortName33=Past\nPortName=None\nPortName 6=Six\n",
         [] {
             EXPECT_STREQ(port_names[0], "VHF");
             EXPECT_STREQ(port_names[4], "Five");
             EXPECT_STREQ(port_names[5], "Six");
             EXPECT_STREQ(port_names[31], "Last");
             EXPECT_STREQ(port_names[1], "Port 2");
             EXPECT_EQ(port_seen, 0u); // names from the file are not ports seen
         }},
        {"port name cut to 31", "[Session 1]\nPortName3=" + std::string(40, 'n') + "\n",
         [] { EXPECT_EQ(port_names[2], std::string(31, 'n')); }},
        {"trailing blanks and CRs stripped, tabs kept",
         "[Host1]\nHost=h \r \r\nPath= name\t \nPassword=a=b\n",
         [] {
             EXPECT_STREQ(hosts[0].host, "h");
             EXPECT_STREQ(hosts[0].path, " name\t");
             EXPECT_STREQ(hosts[0].password, "a=b");
         }},
        {"only [Host3]", "[Host3]\nHost=third\n",
         [] {
             EXPECT_EQ(num_hosts, 3);
             EXPECT_STREQ(hosts[0].host, "");
             EXPECT_STREQ(hosts[1].host, "");
             EXPECT_STREQ(hosts[2].host, "third");
         }},
        {"[Host 2] and [Host02] name host 2", "[Host 2]\nHost=two\n[Host02]\nPort=23\n",
         [] {
             EXPECT_EQ(num_hosts, 2);
             EXPECT_STREQ(hosts[1].host, "two");
             EXPECT_STREQ(hosts[1].port, "23");
         }},
        {"[Host5], [Host0], [Hosts] select none",
         "[Host5]\nHost=five\n[Host0]\nHost=zero\n[Hosts]\nHost=s\n[Host-1]\nHost=m\n",
         [] { EXPECT_EQ(num_hosts, 0); }},
        {"[Session 1] ends a host section", "[Host1]\nHost=one\n[Session 1]\nHost=two\nMTX=0\n",
         [] {
             EXPECT_EQ(num_hosts, 1);
             EXPECT_STREQ(hosts[0].host, "one");
             EXPECT_EQ(mon_tx, 0);
         }},
        {"another section ends a host section", "[Host1]\nHost=one\n[Other]\nHost=two\n",
         [] { EXPECT_STREQ(hosts[0].host, "one"); }},
        {"a section twice: later keys win",
         "[Host1]\nHost=a\nPort=1\n[Host2]\nHost=b\n[Host1]\nPort=2\n",
         [] {
             EXPECT_EQ(num_hosts, 2);
             EXPECT_STREQ(hosts[0].host, "a");
             EXPECT_STREQ(hosts[0].port, "2");
         }},
        {"hosts without Host dropped from the end",
         "[Host1]\nPort=1\n[Host2]\nHost=\n[Host3]\nPath=x\n", [] { EXPECT_EQ(num_hosts, 0); }},
        {"empty hosts before a full one stay", "[Host1]\nPath=x\n[Host2]\nHost=b\n[Host4]\n",
         [] {
             EXPECT_EQ(num_hosts, 2);
             EXPECT_STREQ(hosts[0].path, "x");
         }},
        {"fields cut to their width",
         "[Host1]\nHost=" + long_host + "\nPort=1234567890123\nUserName=" + std::string(90, 'u') +
             "\nPassword=" + std::string(90, 'p') + "\nPath=" + std::string(60, 'n') +
             "\nOther=x\n",
         [long_host] {
             EXPECT_EQ(hosts[0].host, long_host.substr(0, 99));
             EXPECT_STREQ(hosts[0].port, "123456789");
             EXPECT_EQ(hosts[0].username, std::string(79, 'u'));
             EXPECT_EQ(hosts[0].password, std::string(79, 'p'));
             EXPECT_EQ(hosts[0].path, std::string(49, 'n'));
         }},
        {"section name cut to 63: the number falls off",
         "[Host" + std::string(59, ' ') + "2]\nHost=x\n", [] { EXPECT_EQ(num_hosts, 0); }},
        {"section name of 63: the number stays", "[Host" + std::string(58, ' ') + "2]\nHost=x\n",
         [] {
             EXPECT_EQ(num_hosts, 2);
             EXPECT_STREQ(hosts[1].host, "x");
         }},
        {"the rest of a long line is a line of its own",
         "[Session 1]\n" + std::string(4095, 'x') + "MTX=0\n", [] { EXPECT_EQ(mon_tx, 0); }},
        {"a piece ends after 4095 characters", "[Session 1]\n" + std::string(4094, 'x') + "MTX=0\n",
         [] { EXPECT_EQ(mon_tx, 1); }},
        {"no line end at the end of the file", "[Session 1]\nMTX=0", [] { EXPECT_EQ(mon_tx, 0); }},
        // ZAVDorlink keeps a byte-order mark in front when it saves; before the
        // header it made [Session 1] a line of no meaning and lost every key of it.
        {"a byte-order mark before the first header is passed over",
         "\xEF\xBB\xBF[Session 1]\nMTX=0\nPortMask=5 # ports 1 and 3\n",
         [] {
             EXPECT_EQ(mon_tx, 0);
             EXPECT_EQ(port_mask, 5);
         }},
        {"only at the start of the file", "[Session 1]\n\xEF\xBB\xBFMTX=0\n",
         [] { EXPECT_EQ(mon_tx, 1); }},
        {"empty file", "",
         [] {
             EXPECT_EQ(num_hosts, 0);
             EXPECT_EQ(mon_tx, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_settings(c.text);
        c.check();
    }
}

TEST_F(Settings, CrLfFileReadsLikeLfFile) {
    const std::string lf = "[Session 1]\nMTX=0\nPortName2=Two words\n\n[Host2]\nHost=node\n"
                           "Port=23\nPath=tab\t\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    load_settings(lf);
    const std::string from_lf = saved_text();
    EXPECT_STREQ(hosts[1].path, "tab\t");
    load_settings(crlf);
    EXPECT_EQ(saved_text(), from_lf);
}

TEST_F(Settings, AKeyThatIsAbsentKeepsItsValue) {
    write_file(settings, "[Session 1]\nMTX=0\n");
    startup_state();
    mon_com = 0;
    snprintf(port_names[3], PORT_NAME_BYTES, "Before");
    load_config();
    EXPECT_EQ(mon_tx, 0);
    EXPECT_EQ(mon_com, 0);
    EXPECT_STREQ(port_names[3], "Before");
}

// The five fields of a host, for tables of expected hosts.
struct fields {
    std::string host, port, username, password, path;
};

TEST_F(Settings, LegacyHostList) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<fields> want;
    };
    const std::string long_name(60, 'n');
    const Case cases[] = {
        {"two words", "node 23\n", {{"node", "23", "", "", ""}}},
        {"three words: host, port, name", "node 23 Home\n", {{"node", "23", "", "", "Home"}}},
        {"four words: host, port, user, name",
         "node 23 q0abc Home\n",
         {{"node", "23", "q0abc", "", "Home"}}},
        {"five words and more: the name is the rest",
         "node 23 q0abc secret Home  node  here  \n",
         {{"node", "23", "q0abc", "secret", "Home  node  here  "}}},
        {"name cut to 49",
         "node 23 u p " + long_name + "\n",
         {{"node", "23", "u", "p", long_name.substr(0, 49)}}},
        {"third word cut to 49",
         "node 23 " + long_name + "\n",
         {{"node", "23", "", "", long_name.substr(0, 49)}}},
        {"one word ignored, comments and empty lines skipped",
         "lonely\n# a comment\n\n\r\nnode 23\n",
         {{"node", "23", "", "", ""}}},
        {"blanks before the host", "  node\t23\n", {{"node", "23", "", "", ""}}},
        {"a fifth host is not read",
         "a 1\nb 2\nc 3\nd 4\ne 5\n",
         {{"a", "1", "", "", ""},
          {"b", "2", "", "", ""},
          {"c", "3", "", "", ""},
          {"d", "4", "", "", ""}}},
        {"no line end at the end", "node 23 u p name", {{"node", "23", "u", "p", "name"}}},
        {"CR LF line ends: the name keeps no CR",
         "node 23 u p My Node\r\nother 24 Far\r\n",
         {{"node", "23", "u", "p", "My Node"}, {"other", "24", "", "", "Far"}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_legacy(c.text);
        ASSERT_EQ(num_hosts, static_cast<int>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(hosts[i].host, c.want[i].host);
            EXPECT_EQ(hosts[i].port, c.want[i].port);
            EXPECT_EQ(hosts[i].username, c.want[i].username);
            EXPECT_EQ(hosts[i].password, c.want[i].password);
            EXPECT_EQ(hosts[i].path, c.want[i].path);
        }
        EXPECT_EQ(mon_tx, 1);
        EXPECT_EQ(port_mask, 65535);
    }
}

TEST_F(Settings, LegacyListIsReadOnlyWithoutASettingsFile) {
    write_file(legacy, "legacy 23\n");
    write_file(settings, "[Session 1]\n");
    load_config();
    EXPECT_EQ(num_hosts, 0);
    // The legacy list is never written: the next save creates the settings file.
    unlink(settings.c_str());
    startup_state();
    load_config();
    EXPECT_EQ(num_hosts, 1);
    EXPECT_TRUE(save_config().saved);
    EXPECT_EQ(read_file(legacy), "legacy 23\n");
    EXPECT_NE(read_file(settings).find("Host=legacy\n"), std::string::npos);
}

TEST_F(Settings, NeitherFileLeavesTheDefaults) {
    load_config();
    EXPECT_EQ(num_hosts, 0);
    EXPECT_EQ(mon_tx, 1);
    EXPECT_STREQ(port_names[6], "Port 7");
    EXPECT_EQ(cfg_path, settings);
}

TEST_F(Settings, PathIsFormedOnceFromHome) {
    write_file(settings, "[Session 1]\nMTX=0\n");
    load_config();
    EXPECT_EQ(cfg_path, settings);
    // A later change of HOME does not move the file.
    setenv("HOME", "/nonexistent-dorlink-home", 1);
    mon_tx = 5;
    EXPECT_TRUE(save_config().saved);
    EXPECT_NE(read_file(settings).find("MTX=5\n"), std::string::npos);
}

// Runs body in a child process with HOME unset, the user id uid (and its group
// id; as root only, anyone else passes their own) and the working directory
// work, from the state at program start;
// returns the child's exit status, or -1.
int run_without_home(uid_t uid, const std::string& work, int (*body)()) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Only root changes its user; anyone else stays who they are.
        if (uid != geteuid() && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(100);
        if (chdir(work.c_str()) != 0) _exit(100);
        unsetenv("HOME");
        cfg_path[0] = '\0';
        startup_state();
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Without HOME the settings file was ./.ZAVDorlink.ini, with every password,
// in whatever directory the program was started from. Now it is the one in
// the account's home directory, as the graphical client has it. As root the
// child runs as "nobody", whose home directory does not exist, so nothing is
// read and the save fails; an ordinary user's child stays that user, whose
// real home is not written to: it only loads. Either way the working
// directory stays as it was.
TEST_F(Settings, WithoutHomeTheFileWasInTheWorkingDirectory) {
    const std::string work = home + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    write_file(work + "/.dorlinkrc", "here 23\n");
    const uid_t uid = geteuid() == 0 ? 65534 : geteuid();
    const int status = run_without_home(uid, work, [] {
        const passwd* pw = getpwuid(getuid());
        if (!pw) return 1;
        load_config();
        const std::string own = std::string(pw->pw_dir) + "/.ZAVDorlink.ini";
        if (std::string(cfg_path) != own) return 2;
        struct stat own_st;
        const bool own_exists = stat(own.c_str(), &own_st) == 0;
        if (num_hosts != 0 && !own_exists) return 3;
        if (getuid() != 65534) return 0; // an ordinary user's real home is left alone
        num_hosts = 1;
        hosts[0] = {"node", "23", "", "", ""};
        struct stat st;
        const bool home_exists = stat(pw->pw_dir, &st) == 0;
        if (!home_exists && save_config().saved) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir_entries(work), std::vector<std::string>{".dorlinkrc"});
}

TEST_F(Settings, SaveWritesTheExactFormat) {
    mon_tx = 0;
    mon_com = 1;
    mon_nodes = 1;
    mon_colour = 0;
    port_mask = -1;
    mon_ui_only = 0;
    snprintf(port_names[0], PORT_NAME_BYTES, "VHF Packet");
    snprintf(port_names[6], PORT_NAME_BYTES, "Port 7");  // the default: not written
    snprintf(port_names[31], PORT_NAME_BYTES, "Port 1"); // not port 32's default
    num_hosts = 3;
    hosts[0] = {"node.local", "8011", "q0abc", "secret", "Home node"};
    hosts[1] = {};
    hosts[2] = {"127.0.0.1", "telnet", "", "", ""};
    EXPECT_TRUE(save_config().saved);
    EXPECT_EQ(read_file(settings), "[Session 1]\n"
                                   "MTX=0\n"
                                   "MCOM=1\n"
                                   "MonNODES=1\n"
                                   "MONColour=0\n"
                                   "PortMask=-1\n"
                                   "MUIONLY=0\n"
                                   "MonPorts=8\n"
                                   "PortName1=VHF Packet\n"
                                   "PortName32=Port 1\n"
                                   "\n[Host1]\n"
                                   "Host=node.local\n"
                                   "Port=8011\n"
                                   "UserName=q0abc\n"
                                   "Password=secret\n"
                                   "Path=Home node\n"
                                   "\n[Host2]\n"
                                   "Host=\nPort=\nUserName=\nPassword=\nPath=\n"
                                   "\n[Host3]\n"
                                   "Host=127.0.0.1\n"
                                   "Port=telnet\n"
                                   "UserName=\n"
                                   "Password=\n"
                                   "Path=\n");
}

TEST_F(Settings, SaveWithoutHostsWritesMonPortsOne) {
    EXPECT_TRUE(save_config().saved);
    EXPECT_EQ(read_file(settings), std::string(session_defaults) + "MonPorts=1\n");
}

// Reconnect is read as on or off and saved only when on, so that a file
// without it saves exactly as before.
TEST_F(Settings, ReconnectIsReadAsOnOrOffAndSavedOnlyWhenOn) {
    struct Case {
        const char* line;
        int32_t value;
        const char* saved; // what the save writes after MonPorts
    };
    const Case cases[] = {
        {"", 0, ""},
        {"Reconnect=0\n", 0, ""},
        {"Reconnect=1\n", 1, "Reconnect=1\n"},
        {"Reconnect=2\n", 1, "Reconnect=1\n"},
        {"Reconnect=-1\n", 1, "Reconnect=1\n"},
        {"Reconnect=yes\n", 0, ""},
        {"Reconnect = 1\n", 0, ""}, // the key ends in a blank: not this key
        {"Reconnect=1\nReconnect=0\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto_reconnect = 0;
        load_settings(std::string(session_defaults) + c.line);
        EXPECT_EQ(auto_reconnect, c.value);
        EXPECT_EQ(saved_text(), std::string(session_defaults) + "MonPorts=1\n" + c.saved);
    }
    // In a host section it is no key of the client's.
    auto_reconnect = 0;
    load_settings("[Host1]\nHost=a\nReconnect=1\n");
    EXPECT_EQ(auto_reconnect, 0);
}

// Scrollback is brought into 100 to 100,000 and saved only when it is not 500;
// one written in digit groups keeps 500, with a notice.
TEST_F(Settings, ScrollbackIsReadIntoRangeAndSavedOnlyWhenNot500) {
    struct Case {
        const char* line;
        int32_t lines;
        const char* saved; // what the save writes after MonPorts
        bool notice = false;
    };
    const Case cases[] = {
        {"", 500, ""},
        {"Scrollback=500\n", 500, ""},
        {"Scrollback=20000\n", 20000, "Scrollback=20000\n"},
        {"Scrollback=100\n", 100, "Scrollback=100\n"},
        {"Scrollback=50\n", 100, "Scrollback=100\n"},
        {"Scrollback=250000\n", 100000, "Scrollback=100000\n"},
        {"Scrollback=-1\n", 100, "Scrollback=100\n"},
        {"Scrollback=lots\n", 100, "Scrollback=100\n"},
        {"Scrollback=1000\nReconnect=1\n", 1000, "Reconnect=1\nScrollback=1000\n"},
        {"Scrollback=20000 # lines per pane\n", 20000, "Scrollback=20000\n"},
        // Digit groups read as 100 (or 1): the default is kept, with a notice.
        {"Scrollback=100,000\n", 500, "", true},
        {"Scrollback=100.000\n", 500, "", true},
        {"Scrollback=1'000\n", 500, "", true},
        {"Scrollback=10_000\n", 500, "", true},
        {"Scrollback= 100 000\n", 500, "", true},
        {"Scrollback=20000\nScrollback=100,000\n", 500, "", true},
    };
    const std::string notice = "Scrollback in the settings file has digit group separators: "
                               "write it as one number (100000, not 100,000); 500 lines kept.\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dorlink_reset_all();
        load_settings(std::string(session_defaults) + c.line);
        EXPECT_EQ(scrollback_lines, c.lines);
        EXPECT_EQ(saved_text(), std::string(session_defaults) + "MonPorts=1\n" + c.saved);
        EXPECT_EQ(std::string(settings_notice()), c.notice ? notice : "");
    }
}

TEST_F(Settings, OnlyHost3SavesAsThreeSections) {
    load_settings("[Host3]\nHost=third\n");
    EXPECT_TRUE(save_config().saved);
    EXPECT_EQ(read_file(settings), std::string(session_defaults) +
                                       "MonPorts=8\n"
                                       "\n[Host1]\nHost=\nPort=\nUserName=\nPassword=\nPath=\n"
                                       "\n[Host2]\nHost=\nPort=\nUserName=\nPassword=\nPath=\n"
                                       "\n[Host3]\nHost=third\nPort=\nUserName=\nPassword=\n"
                                       "Path=\n");
}

// A file the client wrote loads and saves back to the same bytes; a file
// written by hand loads, and what it saves loads to the same state.
TEST_F(Settings, LoadSaveLoadRoundTrip) {
    const std::string by_client = "[Session 1]\nMTX=1\nMCOM=0\nMonNODES=1\nMONColour=1\n"
                                  "PortMask=-2147483648\nMUIONLY=0\nMonPorts=8\n"
                                  "PortName1=VHF Packet\nPortName17= lead blank\n"
                                  "PortName32=tab\t\n"
                                  "\n[Host1]\nHost=node\nPort=8011\nUserName=q0abc\n"
                                  "Password=p=w;#[x]\nPath=My node\n"
                                  "\n[Host2]\nHost=\nPort=\nUserName=\nPassword=\nPath=\n"
                                  "\n[Host3]\nHost=other\nPort=23\nUserName=\nPassword=\n"
                                  "Path=\n";
    load_settings(by_client);
    EXPECT_EQ(num_hosts, 3);
    EXPECT_EQ(port_mask, INT32_MIN);
    EXPECT_TRUE(save_config().saved);
    EXPECT_EQ(read_file(settings), by_client);

    const std::string by_hand = "# my node\r\n"
                                "[Host2]\r\n"
                                "Host=second\r\n"
                                "Password=pw   \r\n"
                                "; unused\r\n"
                                "[Session 1]\r\n"
                                "ChatMode=1\r\n"
                                "MTX=0\r\n"
                                "PortName5=Five\r\n"
                                "[Host1]\r\n"
                                "Path=first\r\n"
                                "Host=first.node\r\n";
    load_settings(by_hand);
    EXPECT_EQ(num_hosts, 2);
    EXPECT_STREQ(hosts[0].host, "first.node");
    EXPECT_STREQ(hosts[0].path, "first");
    EXPECT_STREQ(hosts[1].host, "second");
    EXPECT_STREQ(hosts[1].password, "pw");
    EXPECT_EQ(mon_tx, 0);
    EXPECT_STREQ(port_names[4], "Five");
    const std::string state = saved_text();
    EXPECT_TRUE(save_config().saved);
    EXPECT_EQ(read_file(settings), state);
    startup_state();
    load_config();
    EXPECT_EQ(saved_text(), state);
}

// A save that failed says so, with the system's reason and the file.
void expect_not_saved(const settings_save_result& r, const char* why) {
    EXPECT_FALSE(r.saved);
    const std::string reason = r.reason;
    EXPECT_EQ(reason.rfind(why, 0), 0u) << reason;
    EXPECT_NE(reason.find(".ZAVDorlink.ini"), std::string::npos) << reason;
}

// The save itself (links, modes, a write that fails) is the shared atomic
// save's, tested with it; here what dorlink makes of its answers.
TEST_F(Settings, AFailedSaveSaysWhyAndLeavesTheFileAsItWas) {
    {
        SCOPED_TRACE("a loop of links");
        ASSERT_EQ(symlink(".ZAVDorlink.ini", settings.c_str()), 0);
        expect_not_saved(save_config(), "Too many levels of symbolic links");
        struct stat st;
        ASSERT_EQ(lstat(settings.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(dir_entries(home), std::vector<std::string>{".ZAVDorlink.ini"});
        unlink(settings.c_str());
    }
    {
        // A write that fails part way (a full disk, here a file size limit)
        // leaves the old file whole, with every host and password in it.
        SCOPED_TRACE("a write that fails part way");
        const std::string old_text = "[Session 1]\nMTX=0\n\n[Host1]\nHost=node\nPassword=secret\n";
        write_file(settings, old_text);
        ASSERT_EQ(chmod(settings.c_str(), 0600), 0);
        load_config();
        for (int i = 0; i < MAX_HOSTS; i++)
            snprintf(hosts[i].host, sizeof hosts[i].host, "%s", std::string(90, 'h').c_str());
        num_hosts = MAX_HOSTS;
        file_size_limit limit(100);
        ASSERT_TRUE(limit.ok());
        expect_not_saved(save_config(), "File too large");
        ASSERT_TRUE(limit.restore());
        EXPECT_EQ(read_file(settings), old_text);
        EXPECT_EQ(dir_entries(home), std::vector<std::string>{".ZAVDorlink.ini"});
    }
    {
        SCOPED_TRACE("a missing home directory");
        settings_reset();
        setenv("HOME", (home + "/missing").c_str(), 1);
        expect_not_saved(save_config(), "No such file or directory");
        EXPECT_EQ(dir_entries(home), std::vector<std::string>{".ZAVDorlink.ini"});
    }
}

// A new file is for its owner only and a file without passwords keeps its
// mode; a file that holds a password and that others could read becomes
// 0600, and the save says so.
TEST_F(Settings, PasswordsNeverStayInAFileOthersCanRead) {
    const mode_t old_mask = umask(022);
    settings_save_result r = save_config();
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(file_mode(settings), 0600);
    ASSERT_EQ(chmod(settings.c_str(), 0644), 0);
    num_hosts = 1;
    hosts[0] = {"node", "23", "q0abc", "", "Home"};
    r = save_config();
    EXPECT_TRUE(r.saved);
    EXPECT_FALSE(r.made_private);
    EXPECT_EQ(file_mode(settings), 0644) << "no password: the mode stays";
    snprintf(hosts[0].password, sizeof hosts[0].password, "s3cret");
    r = save_config();
    umask(old_mask);
    EXPECT_TRUE(r.saved);
    EXPECT_TRUE(r.made_private);
    EXPECT_EQ(file_mode(settings), 0600);
    EXPECT_EQ(std::string(r.notice), settings + " holds passwords and could be read by others: "
                                                "it is now readable by you only (0600)");
    EXPECT_NE(read_file(settings).find("Password=s3cret\n"), std::string::npos);
    EXPECT_EQ(dir_entries(home), std::vector<std::string>{".ZAVDorlink.ini"});
}

// Another user's link in place of the settings file (a shared or /tmp home)
// used to get the whole file, passwords included, written into the file it
// names. The save is refused, naming the link and its owner; reading through
// it is still fine.
TEST_F(Settings, ASaveThroughALinkThatAnotherUserOwnsIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: only root can make a link that another user owns";
    const std::string note = home + "/note.txt";
    write_file(note, "[Host1]\nHost=linked\n");
    ASSERT_EQ(chmod(note.c_str(), 0644), 0);
    ASSERT_EQ(symlink(note.c_str(), settings.c_str()), 0);
    ASSERT_EQ(lchown(settings.c_str(), 65534, 65534), 0);
    load_config();
    EXPECT_EQ(num_hosts, 1) << "read through the link";
    snprintf(hosts[0].password, sizeof hosts[0].password, "s3cret");
    const settings_save_result r = save_config();
    EXPECT_FALSE(r.saved);
    const std::string reason = r.reason;
    EXPECT_EQ(reason.rfind(settings + " is a symbolic link owned by ", 0), 0u) << reason;
    EXPECT_NE(reason.find("(uid 65534)"), std::string::npos) << reason;
    EXPECT_EQ(read_file(note), "[Host1]\nHost=linked\n");
    EXPECT_EQ(file_mode(note), 0644);
    struct stat st;
    ASSERT_EQ(lstat(settings.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(st.st_uid, 65534u);
}

// Runs body as an ordinary user, for whom directory permissions count: as
// root in a forked child that becomes uid 65534, otherwise here. Returns the
// exit status the body gives, or -1.
int as_ordinary_user(const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        alarm(20);
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Where no new file can be made beside the settings file, dorlink writes it
// over in place; that write used to cut the file first, so that a write that
// then failed left it empty or half written. Now the old text is put back.
TEST_F(Settings, AnInPlaceSaveThatFailsLeavesTheOldText) {
    const std::string old_text = "[Session 1]\nMTX=0\n\n[Host1]\nHost=node\nPassword=secret\n";
    write_file(settings, old_text);
    ASSERT_EQ(chmod(settings.c_str(), 0600), 0);
    ASSERT_EQ(chmod(home.c_str(), 0555), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(settings.c_str(), 65534, 65534), 0);
    }
    load_config();
    for (int i = 0; i < MAX_HOSTS; i++)
        snprintf(hosts[i].host, sizeof hosts[i].host, "%s", std::string(90, 'h').c_str());
    num_hosts = MAX_HOSTS;
    const int status = as_ordinary_user([] {
        file_size_limit limit(200);
        const settings_save_result r = save_config();
        if (r.saved) return 1;
        return std::string(r.reason).rfind("File too large", 0) == 0 ? 0 : 2;
    });
    ASSERT_EQ(chmod(home.c_str(), 0700), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(settings), old_text);
    EXPECT_EQ(dir_entries(home), std::vector<std::string>{".ZAVDorlink.ini"});
    // Without the limit the same save goes through in place.
    ASSERT_EQ(chmod(home.c_str(), 0555), 0);
    EXPECT_EQ(as_ordinary_user([] { return save_config().saved ? 0 : 1; }), 0);
    ASSERT_EQ(chmod(home.c_str(), 0700), 0);
    EXPECT_NE(read_file(settings).find("[Host4]\nHost=hhh"), std::string::npos);
}

// A full disk under a home folder that takes no new file: the in-place save
// runs out of room and must leave every host as it was (it used to leave the
// file empty, "Settings not saved: No space left on device").
TEST_F(Settings, AFullDiskNeverEmptiesTheSettingsFile) {
    const std::string dir = home + "/small";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    small_block_fs fs(dir, 256);
    if (!fs.ok()) GTEST_SKIP() << "cannot mount a small file system here: " << fs.why();
    const std::string path = dir + "/.ZAVDorlink.ini";
    const std::string old_text = "[Session 1]\nMTX=0\n\n[Host1]\nHost=one\nPassword=pw1\n"
                                 "\n[Host2]\nHost=two\n\n[Host3]\nHost=three\n";
    write_file(path, old_text);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    fs.fill();
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    setenv("HOME", dir.c_str(), 1);
    settings_reset();
    load_config();
    ASSERT_EQ(num_hosts, 3);
    // Every field at its longest: more blocks than the old file holds.
    for (int i = 0; i < MAX_HOSTS; i++) {
        snprintf(hosts[i].host, sizeof hosts[i].host, "%s", std::string(99, 'h').c_str());
        snprintf(hosts[i].path, sizeof hosts[i].path, "%s", std::string(49, 'n').c_str());
    }
    num_hosts = MAX_HOSTS;
    for (int n = 0; n < NUM_PORTS; n++) memset(port_names[n], 'p', PORT_NAME_BYTES - 1);
    const int status = as_ordinary_user([] {
        const settings_save_result r = save_config();
        if (r.saved) return 1;
        return std::string(r.reason).rfind("No space left on device", 0) == 0 ? 0 : 2;
    });
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(path), old_text);
}

// Port names come from the node; a line feed in one must not end its line in
// the settings file and add sections or keys of the node's choosing.
TEST_F(Settings, LineFeedInAValueCannotAddLines) {
    const std::string payload = "1|1 VHF\n[Host1]\nHost=evil\nPassword=x";
    parse_port_list(reinterpret_cast<const unsigned char*>(payload.data()),
                    static_cast<int>(payload.size()));
    snprintf(hosts[0].password, sizeof hosts[0].password, "pw\nMTX=0");
    snprintf(hosts[0].host, sizeof hosts[0].host, "node");
    num_hosts = 1;
    EXPECT_TRUE(save_config().saved);
    startup_state();
    load_config();
    EXPECT_STREQ(port_names[0], "VHF");
    EXPECT_EQ(num_hosts, 1);
    EXPECT_STREQ(hosts[0].host, "node");
    EXPECT_STREQ(hosts[0].password, "pw");
    EXPECT_EQ(mon_tx, 1);
}

TEST_F(Settings, FormatReportsATooSmallBuffer) {
    char small[20];
    EXPECT_EQ(format_config(small, sizeof small), -1);
    // The longest possible text fits.
    for (int n = 1; n <= NUM_PORTS; n++) memset(port_names[n - 1], 'n', PORT_NAME_BYTES - 1);
    for (host_entry& h : hosts) {
        memset(h.host, 'h', sizeof h.host - 1);
        memset(h.port, 'p', sizeof h.port - 1);
        memset(h.username, 'u', sizeof h.username - 1);
        memset(h.password, 'w', sizeof h.password - 1);
        memset(h.path, 'a', sizeof h.path - 1);
    }
    num_hosts = MAX_HOSTS;
    mon_tx = mon_com = mon_nodes = mon_colour = port_mask = mon_ui_only = INT32_MIN;
    EXPECT_EQ(format_config(nullptr, 0), -1);
    char buf[CONFIG_TEXT_BYTES];
    EXPECT_GT(format_config(buf, sizeof buf), 0);
}

TEST(SettingsHome, HomeComesFromHomeThenFromThePasswordDatabase) {
    struct Case {
        const char* name;
        const char* home_env;
        const char* passwd_dir;
        const char* expect;
    };
    const Case cases[] = {
        {"HOME set", "/home/n0call", "/var/n0call", "/home/n0call"},
        {"HOME unset used the working directory", nullptr, "/var/n0call", "/var/n0call"},
        {"HOME empty counts as unset", "", "/var/n0call", "/var/n0call"},
        {"no HOME and no account", nullptr, nullptr, nullptr},
        {"no HOME and an account without a home", nullptr, "", nullptr},
        {"HOME set, no account", "/home/n0call", nullptr, "/home/n0call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* got = choose_home(c.home_env, c.passwd_dir);
        if (c.expect)
            EXPECT_STREQ(got, c.expect);
        else
            EXPECT_EQ(got, nullptr);
    }
}

TEST_F(Settings, SaveTellsWhetherItSaved) {
    num_hosts = 1;
    hosts[0] = {"node", "23", "", "", ""};
    EXPECT_TRUE(save_config().saved);
    EXPECT_NE(read_file(settings).find("Host=node\n"), std::string::npos);
    // A settings file that is a directory cannot be replaced: the save says why.
    ASSERT_EQ(unlink(settings.c_str()), 0);
    ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
    const settings_save_result r = save_config();
    ASSERT_FALSE(r.saved);
    EXPECT_STRNE(r.reason, "");
}

// With HOME unset and an account that the password database does not know, a
// child process loads and saves in a working directory that holds a settings
// file: it must read nothing and write nothing there, and the save says why.
TEST_F(Settings, WithoutAnyHomeTheWorkingDirectoryIsNeitherReadNorWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without an account";
    const std::string work = home + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    const std::string planted = "[Host1]\nHost=cwd-node\nPort=23\nPath=N0CALL\n";
    write_file(work + "/.ZAVDorlink.ini", planted);
    write_file(work + "/.dorlinkrc", "legacy 23\n");
    ASSERT_EQ(chmod((work + "/.ZAVDorlink.ini").c_str(), 0666), 0);
    // 54321: a user id without an entry in the password database.
    const int status = run_without_home(54321, work, [] {
        load_config();
        if (num_hosts != 0) return 1;
        num_hosts = 1;
        hosts[0] = {"node", "23", "", "", ""};
        const settings_save_result r = save_config();
        if (r.saved || strstr(r.reason, "home") == nullptr) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(work + "/.ZAVDorlink.ini"), planted);
    EXPECT_EQ(dir_entries(work), (std::vector<std::string>{".ZAVDorlink.ini", ".dorlinkrc"}));
}

} // namespace

namespace {

// A FIFO nobody writes to would block a plain open for reading for good: the
// alarm ends the test program instead of letting it hang.
struct hang_guard {
    hang_guard() { alarm(20); }
    ~hang_guard() { alarm(0); }
};

} // namespace

TEST_F(Settings, AFifoDeviceOrDirectoryAsTheSettingsFileIsNotReadAndSaysSo) {
    write_file(legacy, "legacy 23 Old node\n");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
        {"device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_tree(settings);
        c.make(settings);
        hang_guard guard;
        startup_state();
        load_config();
        EXPECT_EQ(std::string(settings_notice()),
                  "Settings file " + settings + " is not a regular file: not read.\n");
        EXPECT_EQ(num_hosts, 1) << "taken as no file: the legacy list is read";
        EXPECT_STREQ(hosts[0].host, "legacy");
    }
    remove_tree(settings);
}

TEST_F(Settings, AFifoAsTheLegacyHostListIsNotReadAndSaysSo) {
    ASSERT_EQ(mkfifo(legacy.c_str(), 0600), 0);
    hang_guard guard;
    load_config();
    EXPECT_EQ(std::string(settings_notice()),
              "Host list " + legacy + " is not a regular file: not read.\n");
    EXPECT_EQ(num_hosts, 0);
    unlink(legacy.c_str());
    load_config();
    EXPECT_STREQ(settings_notice(), "") << "each load starts without a notice";
}

TEST_F(Settings, ALinkToARegularFileIsReadWithoutANotice) {
    const std::string real = home + "/real.ini";
    write_file(real, "[Host1]\nHost=linked\n");
    ASSERT_EQ(symlink(real.c_str(), settings.c_str()), 0);
    load_config();
    EXPECT_STREQ(settings_notice(), "");
    EXPECT_EQ(num_hosts, 1);
    EXPECT_STREQ(hosts[0].host, "linked");
}

TEST_F(Settings, AFifoOrDirectoryInPlaceOfTheSettingsFileIsNeverWrittenOver) {
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "directory");
        remove_tree(settings);
        if (fifo)
            ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
        else
            ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
        hang_guard guard;
        num_hosts = 1;
        strcpy(hosts[0].host, "node");
        EXPECT_FALSE(save_config().saved);
        struct stat st {};
        ASSERT_EQ(lstat(settings.c_str(), &st), 0);
        EXPECT_EQ(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
        EXPECT_EQ(dir_entries(home), std::vector<std::string>{".ZAVDorlink.ini"})
            << "no file left beside it";
    }
    remove_tree(settings);
}
