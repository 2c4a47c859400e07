// What the user asks for while a connect still waits, with the real ZAVDorlink
// under a private X server: host 1 answers late (its accept queue is full
// until the test frees it), host 2 is a node of the test's own on 127.0.0.2.
// The bytes that each node receives show where a login went.
#include "fake_node.h"
#include "loopback.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using steady_clock = std::chrono::steady_clock;

const std::string Backslashes = "\\\\\\\\";
const std::string SecondHostTitle = "Dorlink Version 1.0.0.32 - Connected to 127.0.0.2";

// The items of the Connect list: four hosts, a separator, Disconnect.
constexpr std::size_t ConnectListItems = 6;

// The cancelled connect would have had its answer by now: the late node's
// queue frees well inside the 5 s limit of a connect started at `start`.
void wait_past_connect_limit(steady_clock::time_point start) {
    std::this_thread::sleep_until(start + 5500ms);
}

class ConnectWait : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!slow.stalled()) GTEST_SKIP() << "this kernel answers beyond a full accept queue";
        ASSERT_TRUE(second.ok()) << "no listener on 127.0.0.2";
        app = std::make_unique<zav_app>("[Session 1]\nHost1=127.0.0.1\nPort1=" + slow.port() +
                                        "\nUser1=Q0SLOW\nPass1=slowpw\nHost2=127.0.0.2\nPort2=" +
                                        std::to_string(second.port()) +
                                        "\nUser2=N0CALL\nPass2=secret2\n");
        ASSERT_TRUE(app->ok());
    }
    void ctrl_d() {
        run_command({"xdotool", "windowfocus", "--sync", std::to_string(app->main_window())},
                    app->x().name());
        run_command({"xdotool", "key", "ctrl+d"}, app->x().name());
    }
    loopback::late_node slow;
    fake_node second{0, "127.0.0.2"};
    std::unique_ptr<zav_app> app;
};

} // namespace

TEST_F(ConnectWait, HostChosenWhileTheFirstWaitsGetsItsOwnLoginAndTheFirstNone) {
    app->type_line(""); // host 1, which does not answer yet
    const auto chosen_at = steady_clock::now();
    auto hosts = app->open(bar_entry::connect, ConnectListItems);
    ASSERT_EQ(hosts.size(), ConnectListItems);
    app->click_item(hosts, 1);
    // Host 1 answers soon after: a connect still waiting for it would get in.
    slow.free_after(1600ms);
    ASSERT_TRUE(second.accept_client());
    ASSERT_TRUE(second.wait_received(Backslashes));
    ASSERT_TRUE(wait_until([&] { return second.received().back() == '\r'; }));
    EXPECT_EQ(second.received(), "N0CALL\rsecret2\rZAVDorlink\r" + Backslashes + "0 0 0 0 0 0\r");
    EXPECT_TRUE(app->wait_title(SecondHostTitle)) << app->title();
    ASSERT_TRUE(wait_until([&] { return slow.freed(); }));
    wait_past_connect_limit(chosen_at);
    EXPECT_EQ(slow.received(), "") << "host 1 got nothing, least of all host 2's password";
    EXPECT_EQ(app->title(), SecondHostTitle);
    app->shot("second_host_chosen_while_connecting");
}

TEST_F(ConnectWait, DisconnectWhileTheConnectWaitsEndsItAndTheNodeNeverSeesALogin) {
    // Twice: after the first end Disconnect is insensitive, and the waiting
    // connect makes it usable again.
    steady_clock::time_point last{};
    std::string ended;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        app->type_line("");
        last = steady_clock::now();
        ctrl_d();
        ended += "*** Disconnected\n";
        // The end of a session: its title and its line.
        ASSERT_TRUE(app->wait_title(DisconnectedAtOnceTitle)) << app->title();
        EXPECT_EQ(pane_text(*app, LogOutputItem, "Log Output"), ended);
    }
    slow.free_after(0ms);
    ASSERT_TRUE(wait_until([&] { return slow.freed(); }));
    wait_past_connect_limit(last);
    EXPECT_EQ(slow.received(), "") << "no login reached the node";
    EXPECT_EQ(app->title(), DisconnectedAtOnceTitle);
    // Nothing is left waiting: Enter connects to host 1, which answers now.
    app->type_line("");
    EXPECT_TRUE(wait_until([&] { return slow.received().find(Backslashes) != std::string::npos; }));
    EXPECT_EQ(slow.received().substr(0, 25), "Q0SLOW\rslowpw\rZAVDorlink\r");
}
