// The real dorlink connected to the simulated node, read back as a person sees
// it: what a typed line sends, the status line's clock, the monitor pane's
// scrolling and the node closing the connection.
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int RED = 1, CYAN = 6;

const std::string NOT_CONNECTED_STATUS = " Dorlink v0.0.52 | Not connected | Mon:ON | Ctrl+A=Menu";
const std::string PROMPT = "SIMNOD:Q0SIM-2}";
// What dorlink sends on connecting with the settings at their start values.
const std::string LOGIN =
    std::string("q8sim\rsecret\rZAVDorlink\r") + "\\\\\\\\ffff 1 1 0 1 1 0 1\r";

std::vector<std::string> monitor_rows(tmux_screen& s) {
    const std::vector<std::string> r = s.rows();
    return std::vector<std::string>(r.begin() + 1, r.begin() + 9);
}

class Connected : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(home_dir.path().empty());
        home = home_dir.path();
        node = std::make_unique<simnode_process>(
            SIMNODE_BINARY, std::vector<std::string>{"--account", "q8sim:secret", "--interval",
                                                     "150", "--prompt-delay", "5000"});
        ASSERT_TRUE(node->ok());
        const std::string ini = "[Host1]\nHost=127.0.0.1\nPort=" + node->port_text() +
                                "\nUserName=q8sim\nPassword=secret\nPath=SimNode\n";
        ASSERT_TRUE(write_file(home + "/.ZAVDorlink.ini", ini));
        screen = std::make_unique<tmux_screen>(std::string(DORLINK_BINARY) + " -c 0", 80, 24,
                                               std::vector<std::string>{"HOME=" + home});
        ASSERT_TRUE(screen->wait_for("Connected to SimNode")) << screen->text();
        ASSERT_TRUE(screen->wait_for(PROMPT)) << screen->text();
        ASSERT_TRUE(node->wait_recorded(LOGIN));
    }
    void TearDown() override {
        screen.reset();
        if (node) node->stop();
    }
    bool row_is(int r, const std::string& text) {
        return screen->wait_until([&] { return screen->row(r) == text; });
    }
    temp_dir home_dir{"dorlink-home"};
    std::string home;
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<tmux_screen> screen;
};

} // namespace

TEST_F(Connected, TypedLineIsSentWithOneCarriageReturnAndEchoed) {
    tmux_screen& s = *screen;
    s.type("abc");
    s.keys({"Enter"});
    ASSERT_TRUE(node->wait_recorded(LOGIN + "abc\r"));
    ASSERT_TRUE(s.wait_for("Echo: abc"));
    const std::vector<std::string> r = s.rows();
    int echo = -1;
    for (int i = 10; i <= 18; i++)
        if (r[i] == "> abc") echo = i;
    ASSERT_NE(echo, -1) << s.text();
    EXPECT_EQ(s.style_at(echo, 0).fg, CYAN);
    EXPECT_TRUE(s.style_at(echo, 0).bold);
    EXPECT_EQ(s.row(20), ">");

    // An empty line sends nothing: the next line follows the first at once.
    s.keys({"Enter"});
    s.type("d");
    s.keys({"Enter"});
    ASSERT_TRUE(node->wait_recorded(LOGIN + "abc\rd\r"));
    EXPECT_EQ(node->recorded(), LOGIN + "abc\rd\r");
}

TEST_F(Connected, ClockTicksWhileTheCursorStaysInTheInputLine) {
    tmux_screen& s = *screen;
    s.type("xy");
    ASSERT_TRUE(row_is(20, "> xy"));
    const std::regex status(
        R"( Dorlink v0\.0\.52 \| SimNode \| (\d\d):(\d\d) \| Mon:ON \| Ctrl\+A=Menu)");
    std::smatch m;
    std::string first = s.row(0);
    ASSERT_TRUE(std::regex_match(first, m, status)) << first;
    // Watch the cursor until the clock has moved on by two seconds.
    int moved_away = 0;
    int samples = 0;
    const bool ticked = s.wait_until(
        [&] {
            int y, x;
            s.cursor(y, x);
            samples++;
            if (y != 20 || x != 4) moved_away++;
            const std::string now = s.row(0);
            return std::regex_match(now, m, status) && now > first &&
                   std::stoi(m[1]) * 60 + std::stoi(m[2]) >= 2;
        },
        15s);
    EXPECT_TRUE(ticked) << s.row(0);
    EXPECT_GT(samples, 5);
    EXPECT_EQ(moved_away, 0);
}

TEST_F(Connected, HomeAndEndScrollTheMonitorPane) {
    tmux_screen& s = *screen;
    // Wait for the monitor pane to fill and then to move on twice more, so
    // that its ring holds more lines than the pane shows.
    ASSERT_TRUE(s.wait_until([&] { return !monitor_rows(s)[6].empty(); }));
    for (int i = 0; i < 2; i++) {
        const std::vector<std::string> before = monitor_rows(s);
        ASSERT_TRUE(s.wait_until([&] { return monitor_rows(s) != before; }));
    }

    s.keys({"Home"});
    // Scrolled back, the pane stands still while frames keep arriving.
    s.settle(400ms, 3s);
    const std::vector<std::string> back = monitor_rows(s);
    EXPECT_FALSE(s.wait_until([&] { return monitor_rows(s) != back; }, 1500ms));
    EXPECT_EQ(s.row(9).find("scrolled"), std::string::npos); // no indicator for the monitor

    s.keys({"End"});
    EXPECT_TRUE(s.wait_until([&] { return monitor_rows(s) != back; }));
}

TEST_F(Connected, NodeClosingIsReportedOnALineOfItsOwn) {
    tmux_screen& s = *screen;
    s.type("BYE");
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("*** Server closed connection ***")) << s.text();
    const std::vector<std::string> r = s.rows();
    int at = -1;
    for (int i = 10; i <= 18; i++)
        if (r[i] == "*** Server closed connection ***") at = i;
    ASSERT_GT(at, 10);
    EXPECT_EQ(r[at - 1], "");
    EXPECT_EQ(r[at - 2], "73 de Q0SIM-2, goodbye.");
    EXPECT_EQ(s.style_at(at, 0).fg, RED);
    EXPECT_TRUE(row_is(0, NOT_CONNECTED_STATUS));

    s.type("q");
    s.keys({"Enter"});
    EXPECT_TRUE(s.wait_for("Not connected -- Ctrl+A to open menu."));
    EXPECT_EQ(node->recorded(), LOGIN + "BYE\r");
}

// With no user name configured the node asks for it and for the password, and
// the user types both. The password was echoed in clear ("> s3cret"), kept in
// the history and written to the session log; now the node still gets it as
// typed, while the input line, the echo and the log show asterisks and the
// history leaves it out.
TEST(ManualLogin, PasswordWasShownStoredAndLoggedInClear) {
    const temp_dir home_dir("dorlink-home");
    ASSERT_FALSE(home_dir.path().empty());
    const std::string& home = home_dir.path();
    simnode_process node(SIMNODE_BINARY, {"--account", "n0call:s3cret", "--interval", "100000",
                                          "--prompt-delay", "300"});
    ASSERT_TRUE(node.ok());
    ASSERT_TRUE(write_file(home + "/.ZAVDorlink.ini", "[Host1]\nHost=127.0.0.1\nPort=" +
                                                          node.port_text() + "\nPath=SimNode\n"));
    {
        tmux_screen s("sh -c \"cd '" + home + "' && exec '" + DORLINK_BINARY + "' -c 0\"", 80, 24,
                      {"HOME=" + home});
        ASSERT_TRUE(s.wait_for("Connected to SimNode")) << s.text();
        s.keys({"C-a"});
        ASSERT_TRUE(s.wait_for("L - Toggle Log"));
        s.keys({"l"});
        ASSERT_TRUE(s.wait_for("[Logging ON]")) << s.text();
        ASSERT_TRUE(s.wait_for("user:")) << s.text();
        s.type("n0call");
        ASSERT_TRUE(s.wait_until([&] { return s.row(20) == "> n0call"; }));
        s.keys({"Enter"});
        ASSERT_TRUE(s.wait_for("password:")) << s.text();
        s.type("s3cret");
        ASSERT_TRUE(s.wait_until([&] { return s.row(20) == "> ******"; })) << s.text();
        s.keys({"Enter"});
        ASSERT_TRUE(s.wait_for(PROMPT)) << s.text();
        const std::string screen = s.text();
        EXPECT_NE(screen.find("\n> ******\n"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("s3cret"), std::string::npos) << screen;
        // The history holds the user name and nothing after it.
        s.keys({"Up"});
        ASSERT_TRUE(s.wait_until([&] { return s.row(20) == "> n0call"; })) << s.text();
        s.keys({"Up"});
        s.settle();
        EXPECT_EQ(s.row(20), "> n0call");
        s.keys({"C-a"});
        ASSERT_TRUE(s.wait_for("Q - Quit"));
        s.keys({"q"});
        EXPECT_TRUE(s.wait_exit());
    }
    // The node got the password as typed.
    EXPECT_NE(node.recorded().find("n0call\rs3cret\r"), std::string::npos) << node.recorded();
    const std::string log = run_capture("cat '" + home + "'/127.0.0.1_*.log");
    EXPECT_NE(log.find("password:\r******\r"), std::string::npos) << log;
    EXPECT_NE(log.find("n0call\r"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

// The mask of the password prompt outlived its session: after Ctrl+A D and
// Ctrl+A C, or an automatic reconnect, the new session's "user:" prompt got
// "> ******", and so did the echo and the log.
TEST(ManualLogin, ANewSessionStartsUnmaskedAfterADisconnectOrAReconnect) {
    const temp_dir home_dir("dorlink-home");
    ASSERT_FALSE(home_dir.path().empty());
    const std::string& home = home_dir.path();
    // Each connection is closed 6 s after it was made: the second one ends so.
    simnode_process node(SIMNODE_BINARY, {"--account", "n0call:s3cret", "--interval", "100000",
                                          "--close-after", "6000"});
    ASSERT_TRUE(node.ok());
    ASSERT_TRUE(write_file(home + "/.ZAVDorlink.ini",
                           "[Session 1]\nReconnect=1\n[Host1]\nHost=127.0.0.1\nPort=" +
                               node.port_text() + "\nPath=SimNode\n"));
    // Tall, so that every session's lines stay on the screen.
    constexpr int INPUT_ROW = 66;
    tmux_screen s("sh -c \"cd '" + home + "' && exec '" + DORLINK_BINARY + "' -c 0\"", 100, 70,
                  {"HOME=" + home, "DORLINK_TEST_RECONNECT_DELAY=100"});
    const auto input_is = [&](const std::string& text) {
        return s.wait_until([&] { return s.row(INPUT_ROW) == text; });
    };
    const auto sent_user_names = [&] { return count_of(node.recorded(), "n0call\r"); };
    // At the n-th "user:" prompt: the user name is shown, sent and echoed as typed.
    const auto user_name_in_clear = [&](size_t n) {
        ASSERT_TRUE(s.wait_until([&] { return count_of(s.text(), "user:") >= n; })) << s.text();
        // What was typed at the old session's password prompt is gone.
        EXPECT_TRUE(input_is(">")) << s.text();
        s.type("n0call");
        ASSERT_TRUE(input_is("> n0call")) << s.text();
        s.keys({"Enter"});
        ASSERT_TRUE(s.wait_until([&] { return sent_user_names() == n; })) << node.recorded();
        ASSERT_TRUE(s.wait_until([&] { return count_of(s.text(), "> n0call") == n; })) << s.text();
        EXPECT_EQ(s.text().find("> **"), std::string::npos) << s.text();
    };
    // At the password prompt that follows: typed into but not entered.
    const auto typed_at_password_prompt = [&](size_t n) {
        ASSERT_TRUE(s.wait_until([&] { return count_of(s.text(), "password:") >= n; })) << s.text();
        s.type("s3");
        ASSERT_TRUE(input_is("> **")) << s.text();
    };

    user_name_in_clear(1);
    typed_at_password_prompt(1);
    s.keys({"C-a", "d"});
    ASSERT_TRUE(s.wait_for("Disconnected")) << s.text();
    s.keys({"C-a", "c"});
    {
        SCOPED_TRACE("after Ctrl+A D and Ctrl+A C");
        user_name_in_clear(2);
    }
    typed_at_password_prompt(2);
    // The node ends this session by itself, and dorlink reconnects.
    ASSERT_TRUE(s.wait_for("Reconnecting", std::chrono::seconds(20))) << s.text();
    {
        SCOPED_TRACE("after an automatic reconnect");
        user_name_in_clear(3);
    }
    s.keys({"C-a", "q"});
    EXPECT_TRUE(s.wait_exit());
    // The node never got the half-typed passwords.
    EXPECT_EQ(node.recorded().find("s3"), std::string::npos) << node.recorded();
}
