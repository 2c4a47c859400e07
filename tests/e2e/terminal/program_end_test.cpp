// dorlink ends when its terminal does or a signal asks it to: with keyboard
// input at its end (dorlink </dev/null) it spun a core for ever. Now it
// disconnects, closes the log, restores the terminal, says why on standard
// error and exits with status 1.
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The child of process pid (the shell that runs dorlink), or 0.
int child_of(int pid) {
    const std::string p = std::to_string(pid);
    return atoi(run_capture("cat /proc/" + p + "/task/" + p + "/children 2>/dev/null").c_str());
}

// Whether process pid has ended (gone, or a zombie that nobody reaped yet).
bool ended(int pid) {
    const std::string stat = run_capture("cat /proc/" + std::to_string(pid) + "/stat 2>/dev/null");
    const size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
}

bool wait_ended(int pid) {
    for (int i = 0; i < 100; i++) {
        if (ended(pid)) return true;
        usleep(50 * 1000);
    }
    return ended(pid);
}

} // namespace

TEST(ProgramEnd, KeyboardAtEndOfFileSpunForEver) {
    temp_dir work{"dorlink-end"};
    const std::string err = work.path() + "/err";
    // The shell reports the status and whether the terminal's line editing
    // and echo are back on.
    tmux_screen s("sh -c \"cd '" + work.path() + "' && HOME='" + work.path() + "' '" +
                      DORLINK_BINARY + "' </dev/null 2>err; echo status \\$?; " +
                      "stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; " +
                      "sleep 30\"",
                  80, 24);
    ASSERT_TRUE(s.wait_for("status ", 5s)) << s.text();
    EXPECT_NE(s.text().find("status 1"), std::string::npos) << s.text();
    EXPECT_TRUE(s.wait_for("icanon echo")) << s.text();
    EXPECT_EQ(read_file(err), "dorlink: keyboard input ended\n");
}

// Connected with the log on, the signal ends the program; the log holds
// what came, and the terminal is restored.
TEST(ProgramEnd, EndSignalsEndTheProgramInOrder) {
    struct Case {
        int signo;
        const char* reason;
    };
    const Case cases[] = {
        {SIGTERM, "dorlink: terminated (SIGTERM)\n"},
        {SIGINT, "dorlink: interrupted (SIGINT)\n"},
        {SIGHUP, "dorlink: the terminal hung up (SIGHUP)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        temp_dir work{"dorlink-end"};
        simnode_process node(SIMNODE_BINARY,
                             {"--account", "n0call:s3cret", "--interval", "100000"});
        ASSERT_TRUE(node.ok());
        write_file(work.path() + "/.ZAVDorlink.ini",
                   "[Host1]\nHost=127.0.0.1\nPort=" + node.port_text() +
                       "\nUserName=n0call\nPassword=s3cret\nPath=SimNode\n");
        tmux_screen s("sh -c \"cd '" + work.path() + "' && HOME='" + work.path() + "' '" +
                          DORLINK_BINARY + "' -c 0 2>err; echo status \\$?; " +
                          "stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; " +
                          "sleep 30\"",
                      80, 24);
        ASSERT_TRUE(s.wait_for("SIMNOD:Q0SIM-2}")) << s.text();
        s.keys({"C-a"});
        ASSERT_TRUE(s.wait_for("L - Toggle Log"));
        s.keys({"l"});
        ASSERT_TRUE(s.wait_for("[Logging ON]"));
        s.type("HELP");
        s.keys({"Enter"});
        ASSERT_TRUE(s.wait_for("Anything else is echoed back.")) << s.text();
        const int pid = child_of(s.pid());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.signo), 0);
        ASSERT_TRUE(s.wait_for("status ", 5s)) << s.text();
        EXPECT_NE(s.text().find("status 1"), std::string::npos) << s.text();
        EXPECT_TRUE(s.wait_for("icanon echo")) << s.text();
        EXPECT_EQ(read_file(work.path() + "/err"), c.reason);
        const std::string log = run_capture("cat '" + work.path() + "'/127.0.0.1_*.log");
        EXPECT_NE(log.find("HELP\r"), std::string::npos) << log;
        EXPECT_NE(log.find("Anything else is echoed back."), std::string::npos) << log;
    }
}

// A signal that comes while a dialog waits for a key ends the program too.
TEST(ProgramEnd, SignalWhileTheMenuIsOpen) {
    temp_dir work{"dorlink-end"};
    tmux_screen s("sh -c \"cd '" + work.path() + "' && HOME='" + work.path() + "' '" +
                      DORLINK_BINARY + "' 2>err; echo status \\$?; sleep 30\"",
                  80, 24);
    ASSERT_TRUE(s.wait_for("No hosts configured.")) << s.text();
    s.keys({"C-a"});
    ASSERT_TRUE(s.wait_for("Dorlink Menu"));
    const int pid = child_of(s.pid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(s.wait_for("status 1", 5s)) << s.text();
    EXPECT_EQ(read_file(work.path() + "/err"), "dorlink: terminated (SIGTERM)\n");
}

// The terminal goes away (its window is closed): the program ends instead of
// spinning on a keyboard that gives nothing but end of file.
TEST(ProgramEnd, TerminalThatGoesAwayEndsTheProgram) {
    temp_dir work{"dorlink-end"};
    int pid = 0;
    {
        tmux_screen s("sh -c \"cd '" + work.path() + "' && HOME='" + work.path() + "' exec '" +
                          DORLINK_BINARY + "' 2>err\"",
                      80, 24);
        ASSERT_TRUE(s.wait_for("No hosts configured.")) << s.text();
        pid = s.pid();
        ASSERT_GT(pid, 0);
    } // the tmux server ends, and with it the terminal
    EXPECT_TRUE(wait_ended(pid));
    const std::string err = read_file(work.path() + "/err");
    EXPECT_TRUE(err == "dorlink: the terminal hung up (SIGHUP)\n" ||
                err == "dorlink: keyboard input ended\n")
        << err;
}
