// ZAVDorlink reconnecting by itself, for real under a private X server against
// the simulated node that ends sessions, drops connections or refuses the
// login. The tests' own hook ZAVDORLINK_TEST_RECONNECT_DELAY makes a second of
// the schedule last SecondMs: the waits show as 1, 2, 4 s and pass in that
// many SecondMs.
#include "simnode_process.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::string Waiting = "ZAVDorlink Version 1.0.0.32 - Reconnecting in ";

// A second of the schedule in real milliseconds: long enough for the title's
// count to be read while it stands, on a loaded machine too.
constexpr int SecondMs = 300;

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
    return n;
}

class Reconnect : public testing::Test {
  protected:
    void SetUp() override {
        setenv("ZAVDORLINK_TEST_RECONNECT_DELAY", std::to_string(SecondMs).c_str(), 1);
    }
    void TearDown() override {
        if (app) {
            app->close_window();
            app->wait_exit();
        }
        unsetenv("ZAVDORLINK_TEST_RECONNECT_DELAY");
    }
    bool start_node(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--portlist-closed"};
        all.insert(all.end(), args.begin(), args.end());
        node = std::make_unique<simnode_process>(SIMNODE_BINARY, all);
        return node->ok();
    }
    void start(const std::string& session_lines, const std::string& password = "pw") {
        app = std::make_unique<zav_app>("[Session 1]\nMonPorts=1\nPosition=0,0,820,620\n" +
                                        session_lines +
                                        "Host1=127.0.0.1\nPort1=" + node->port_text() +
                                        "\nUser1=N0CALL\nPass1=" + password + "\n");
        ASSERT_TRUE(app->ok());
    }
    // The output pane's text, as Setup > Log Output writes it to a file.
    std::string output_text() { return pane_text(*app, LogOutputItem, "Log Output"); }
    std::size_t logins() { return count_of(node->recorded(), "N0CALL\rpw\rZAVDorlink\r"); }
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<zav_app> app;
};

} // namespace

TEST_F(Reconnect, NodeClosingTheSessionIsFollowedByALoginAfterTheFirstWait) {
    ASSERT_TRUE(start_node({"--close-after", "1500"}));
    start("Reconnect=1\n");
    app->type_line("");
    ASSERT_TRUE(app->wait_title(ConnectedTitle));
    ASSERT_TRUE(app->wait_title(Waiting + "1 s")) << app->title();
    app->shot("reconnect_waiting");
    ASSERT_TRUE(app->wait_title(ConnectedTitle));
    EXPECT_TRUE(wait_until([&] { return logins() == 2; }));
    // The second session ends too; its wait is the second one.
    ASSERT_TRUE(app->wait_title(Waiting + "2 s")) << app->title();
    const std::string out = output_text();
    EXPECT_NE(out.find("*** Disconnected\nReconnecting in 1 s...\nReconnecting to 127.0.0.1:" +
                       node->port_text() + " (try 1)\n"),
              std::string::npos)
        << out;
    // Saving the pane through the menu and the file chooser may outlast the
    // second wait on a loaded machine, so a third session may have begun.
    EXPECT_GE(count_of(out, "Welcome to SIMNOD"), 2u) << out;
}

TEST_F(Reconnect, CheckItemSwitchesItOnAndWaitsGrowUntilTheNodeTakesATry) {
    // The first connection and the next two tries are dropped at once.
    ASSERT_TRUE(start_node({"--refuse", "3"}));
    start("");
    auto setup = app->open(bar_entry::setup, SetupListItems);
    ASSERT_EQ(setup.size(), SetupListItems);
    app->click_item(setup, AutoReconnect);
    ASSERT_TRUE(app->wait_menus_closed());
    app->type_line("");
    for (const char* left : {"1 s", "2 s", "4 s"}) {
        SCOPED_TRACE(left);
        ASSERT_TRUE(app->wait_title(Waiting + left, 15s)) << app->title();
    }
    ASSERT_TRUE(app->wait_title(ConnectedTitle, 15s)) << app->title();
    // The title changes once the login is sent; the node records it when it reads it.
    EXPECT_TRUE(wait_until([&] { return logins() == 4u; })) << logins();
    const std::string out = output_text();
    EXPECT_NE(out.find("(try 3)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Welcome to SIMNOD"), std::string::npos) << out;
    // The tick is saved at exit, where the file had no such key.
    app->close_window();
    EXPECT_EQ(app->wait_exit(), 0);
    EXPECT_NE(app->settings().find("\nReconnect=1\n"), std::string::npos) << app->settings();
    app.reset();
}

TEST_F(Reconnect, DisconnectDuringTheWaitStopsTheTries) {
    ASSERT_TRUE(start_node({"--close-after-accept"}));
    start("Reconnect=1\n");
    app->type_line("");
    ASSERT_TRUE(app->wait_title(Waiting + "2 s", 15s)) << app->title();
    app->open(bar_entry::disconnect, 0);
    ASSERT_TRUE(app->wait_title(DisconnectedByReceiveTitle)) << app->title();
    const std::size_t before = logins();
    // Twice the wait that was ended: no try comes.
    EXPECT_FALSE(
        wait_until([&] { return logins() != before; }, std::chrono::milliseconds(4 * SecondMs)));
    EXPECT_EQ(app->title(), DisconnectedByReceiveTitle);
    EXPECT_EQ(logins(), before);
    const std::string out = output_text();
    EXPECT_NE(out.find("Reconnect cancelled.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("(try 2)"), std::string::npos) << out;
}

TEST_F(Reconnect, RefusedLoginIsNotTriedAgain) {
    ASSERT_TRUE(start_node({"--account", "N0CALL:right"}));
    start("Reconnect=1\n", "wrong");
    app->type_line("");
    ASSERT_TRUE(app->wait_title(DisconnectedByReceiveTitle)) << app->title();
    // Several times the first wait: no try comes.
    EXPECT_FALSE(wait_until([&] { return app->title() != DisconnectedByReceiveTitle; },
                            std::chrono::milliseconds(5 * SecondMs)));
    EXPECT_EQ(app->title(), DisconnectedByReceiveTitle);
    EXPECT_EQ(count_of(node->recorded(), "ZAVDorlink\r"), 1u);
    const std::string out = output_text();
    EXPECT_NE(out.find("Sorry, login incorrect.\n*** Disconnected\nLogin refused: not "
                       "reconnecting.\n"),
              std::string::npos)
        << out;
}
