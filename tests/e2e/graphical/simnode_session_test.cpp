// A whole session of the real ZAVDorlink against the simulated node: login,
// monitor traffic in its colours, typed commands, a menu change the node
// receives, and the node saying goodbye.
#include "simnode_process.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gtest/gtest.h>

namespace {

const std::string Backslashes = "\\\\\\\\";

} // namespace

TEST(SimulatedNode, ASessionFromLoginToGoodbye) {
    simnode_process node(SIMNODE_BINARY,
                         {"--account", "q8abc:pw", "--portlist-closed", "--interval", "150"});
    ASSERT_TRUE(node.ok());
    zav_app app("[Session 1]\nMTX=1\nMCOM=1\nMonNODES=0\nMONColour=1\nPortMask=7\nMUIONLY=0\n"
                "MonPorts=3\nPosition=0,0,820,620\nHost1=127.0.0.1\nPort1=" +
                node.port_text() + "\nUser1=q8abc\nPass1=pw\n");
    ASSERT_TRUE(app.ok());

    app.type_line("");
    const std::string login = "q8abc\rpw\rZAVDorlink\r" + Backslashes + "7 1 1 0 1 0\r";
    ASSERT_TRUE(node.wait_recorded_size(login.size()));
    EXPECT_EQ(node.recorded(), login);
    ASSERT_TRUE(app.wait_title(ConnectedTitle));

    // Monitor frames arrive in green (colour code 27) in the upper pane only.
    std::string png = std::string(SCREENSHOT_DIR) + "/simnode_monitor.png";
    x_rect w = app.x().geometry(app.main_window());
    x_rect upper{w.x, w.y + 30, w.w, w.h / 2 - 40},
        lower{w.x, w.y + w.h / 2 + 10, w.w, w.h / 2 - 50};
    EXPECT_TRUE(wait_until(
        [&] { return app.shot("simnode_monitor") && count_colour(png, upper, 0, 255, 0) > 50; },
        20s));
    EXPECT_EQ(count_colour(png, lower, 0, 255, 0), 0);

    app.type_line("PORTS");
    EXPECT_TRUE(node.wait_recorded(login + "PORTS\r"));

    // Monitor Nodes, ticked while connected, reaches the node at once.
    auto items = app.open(bar_entry::monitor, 9);
    ASSERT_EQ(items.size(), 9u);
    app.click_item(items, 2);
    EXPECT_TRUE(node.wait_recorded(login + "PORTS\r" + Backslashes + "7 1 1 1 1 0\r"));
    ASSERT_TRUE(app.wait_menus_closed());
    app.shot("simnode_session");

    app.type_line("BYE");
    EXPECT_TRUE(app.wait_title(DisconnectedByReceiveTitle));
    app.shot("simnode_goodbye");
    app.close_window();
    EXPECT_EQ(app.wait_exit(), 0);
}
