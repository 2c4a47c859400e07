// A session of the real ZAVDorlink against a node under the test's control:
// the bytes the node receives, what the panes show, the titles, the message
// boxes, the two-step Disconnect, and the Monitor menu while connected.
#include "fake_node.h"
#include "loopback.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace {

const std::string FF = "\xff", FE = "\xfe", ESC = "\x1b";
const std::string Backslashes = "\\\\\\\\";

// Items of the Monitor list, top to bottom.
enum { MonitorTx, MonitorSupervisor, MonitorNodes, MonitorUiOnly, EnableColour, AddPort, Port1 };

// The next running-form command that the node receives.
std::string next_command(fake_node& node) {
    if (!node.wait_received("\r")) return "<nothing>";
    std::string got = node.received();
    node.clear_received();
    return got;
}

// Clicks "Add Port" in the Monitor list of `items_before` items.
bool add_port(zav_app& app, std::size_t items_before) {
    auto items = app.open(bar_entry::monitor, items_before);
    if (items.size() != items_before) return false;
    app.click_item(items, AddPort);
    return app.wait_menus_closed();
}

// With 32 items in the Monitor list, "Add Port" is insensitive: a click leaves
// the menu open and adds nothing, and the program saves 32 ports at its exit.
void expect_add_port_refused_and_thirty_two_saved(zav_app& app) {
    auto items = app.open(bar_entry::monitor, 38);
    ASSERT_EQ(items.size(), 38u);
    app.click_item(items, AddPort); // insensitive now: the menu stays, nothing is added
    press_key(app.x(), app.main_window(), "Escape");
    ASSERT_TRUE(app.wait_menus_closed());
    items = app.open(bar_entry::monitor, 38);
    EXPECT_EQ(items.size(), 38u);
    press_key(app.x(), app.main_window(), "Escape");
    ASSERT_TRUE(app.wait_menus_closed());
    app.close_window();
    ASSERT_EQ(app.wait_exit(), 0);
    EXPECT_NE(app.settings().find("\nMonPorts=32\n"), std::string::npos) << app.settings();
}

// Opens the host dialog of host 1 from Setup > TCP Hosts; the dialog, 0 when
// it did not open.
unsigned long open_host_dialog(zav_app& app) {
    auto setup = app.open(bar_entry::setup, SetupListItems);
    if (setup.size() != SetupListItems) return 0;
    auto hosts = app.click_item(setup, TcpHosts, 4);
    if (hosts.size() != 4) return 0;
    app.click_item(hosts, 0);
    return app.x().wait_dialog(app.program().pid(), "Configuration");
}

// Opens the host dialog of host 1 and presses its OK without changing a field.
bool host_dialog_ok(zav_app& app) {
    unsigned long dialog = open_host_dialog(app);
    if (!dialog) return false;
    // Past the four entries, then the button.
    press_keys(app.x(), dialog, {"Tab", "Tab", "Tab", "Tab", "Return"});
    return wait_until([&] { return !app.x().dialog_open(app.program().pid()); });
}

class Session : public ::testing::Test {
  protected:
    void start(const std::string& extra = "", const std::string& user = "q8abc",
               const std::string& password = "pw") {
        ASSERT_TRUE(node.ok());
        app = std::make_unique<zav_app>(
            settings_with_host(std::to_string(node.port()), extra, user, password));
        ASSERT_TRUE(app->ok());
    }
    fake_node node;
    std::unique_ptr<zav_app> app;
};

} // namespace

TEST_F(Session, EnterInTheEmptyEntryConnectsAndSendsTheLoginThenTheRunningForm) {
    start("PortMask=5\nMTX=1\nMCOM=0\nMonNODES=0\nMONColour=1\nMUIONLY=0\n");
    EXPECT_EQ(app->title(), "ZAVDorlink");
    std::string sent;
    ASSERT_TRUE(connect_by_enter(*app, node, &sent));
    EXPECT_EQ(sent, "q8abc\rpw\rZAVDorlink\r" + Backslashes + "5 1 0 0 1 0\r");
    EXPECT_EQ(app->title(), ConnectedTitle);
}

TEST_F(Session, EmptyUserNameStillSendsTheLoginLine) {
    start("", "", "secret");
    std::string sent;
    ASSERT_TRUE(connect_by_enter(*app, node, &sent));
    EXPECT_EQ(sent, "\rsecret\rZAVDorlink\r" + Backslashes + "0 0 0 0 0 0\r");
}

TEST_F(Session, TypedLineArrivesAsItsBytesAndOneCrAndShowsInTheOutputPane) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    node.send("Welcome to the node\rlogin: ");
    // The prompt must be taken in before the line is typed, as a person would see it first.
    ASSERT_TRUE(
        wait_until([&] { return node.unacknowledged() == 0 && node.client_receive_queue() == 0; }));
    app->type_line("hello node");
    ASSERT_TRUE(node.wait_received("\r"));
    EXPECT_EQ(node.received(), "hello node\r");
    EXPECT_EQ(pane_text(*app, LogOutputItem, "Log Output"),
              "Welcome to the node\nlogin: hello node\n");
}

TEST_F(Session, MonitorFramesShowInTheUpperPaneInTheirColours) {
    start("MONColour=1\n");
    ASSERT_TRUE(connect_by_enter(*app, node));
    std::string red_line = ESC + "\x5b"
                                 "Q8ABC>ID Port=1 <UI C>: red monitor line\r";
    std::string green_line = ESC + "\x1b"
                                   "Q8XYZ>Q8ABC Port=2 <I S0 R0>: green line\r";
    std::string big;
    for (int i = 0; i < 3; ++i) big += FF + red_line + FE + FF + green_line + FE;
    node.send("Session text in black\r" + big + FF + ESC +
              "\x5b"
              "split ");
    node.send("frame\r" + FE + "after the frame\r");
    EXPECT_EQ(pane_text(*app, LogOutputItem, "Log Output"),
              "Session text in black\nafter the frame\n");
    std::string mon = pane_text(*app, LogMonitorItem, "Log Monitor");
    EXPECT_EQ(mon.substr(0, 41), "Q8ABC>ID Port=1 <UI C>: red monitor line\n");
    EXPECT_NE(mon.find("\nsplit frame\n"), std::string::npos) << mon;

    // The screen: red and green text above the divider, none below it. The
    // window repaints after the file chooser has gone: look until it has.
    ASSERT_TRUE(app->wait_menus_closed());
    ASSERT_TRUE(wait_until([&] { return !app->x().dialog_open(app->program().pid()); }));
    std::string png = std::string(SCREENSHOT_DIR) + "/monitor_colours.png";
    x_rect w = app->x().geometry(app->main_window());
    x_rect upper{w.x, w.y + 30, w.w, w.h / 2 - 40},
        lower{w.x, w.y + w.h / 2 + 10, w.w, w.h / 2 - 50};
    EXPECT_TRUE(wait_until([&] {
        return app->shot("monitor_colours") && count_colour(png, upper, 255, 0, 0) > 20 &&
               count_colour(png, upper, 0, 255, 0) > 20;
    }));
    EXPECT_EQ(count_colour(png, lower, 255, 0, 0), 0);
    EXPECT_EQ(count_colour(png, lower, 0, 255, 0), 0);
}

// The taking in one tick is held to in receive_drain_test, where the ticks
// are the test's own; here the real program takes 1500 queued bytes in one
// receive (receives take up to 64 kB).
TEST_F(Session, FifteenHundredQueuedBytesAreTakenInOneReceive) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    std::string block;
    for (int i = 0; block.size() < 1500; ++i) block += "line " + std::to_string(i % 10) + "\r";
    block.resize(1499);
    block += "\r";
    std::set<int> seen;
    std::vector<int> order;
    node.send(block);
    wait_until([&] {
        int q = node.client_receive_queue();
        if (q >= 0 && seen.insert(q).second) order.push_back(q);
        return q == 0;
    });
    // All of it, or nothing: never a part left waiting.
    ASSERT_FALSE(order.empty());
    for (int q : order) EXPECT_TRUE(q == 1500 || q == 0) << ::testing::PrintToString(order);
    EXPECT_EQ(order.back(), 0) << ::testing::PrintToString(order);
    std::string out = pane_text(*app, LogOutputItem, "Log Output");
    EXPECT_EQ(out.size(), 1500u);
}

TEST_F(Session, NodeClosingEndsTheSession) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    // While connected the Connect list opens for its Disconnect item, but
    // its hosts cannot be chosen.
    auto listed = app->open(bar_entry::connect, 6);
    ASSERT_EQ(listed.size(), 6u);
    app->click_item(listed, 0);
    press_key(app->x(), app->main_window(), "Escape");
    ASSERT_TRUE(app->wait_menus_closed());
    EXPECT_EQ(app->title(), ConnectedTitle);
    node.send("bye\r" + FF + "half a frame");
    node.close_client();
    EXPECT_TRUE(app->wait_title(DisconnectedByReceiveTitle));
    EXPECT_EQ(pane_text(*app, LogOutputItem, "Log Output"), "bye\n*** Disconnected\n");
    // Connect is usable again, and the next session starts outside a frame.
    auto hosts = app->open(bar_entry::connect, 6); // four hosts, a separator, Disconnect
    ASSERT_EQ(hosts.size(), 6u);
    app->click_item(hosts, 0);
    ASSERT_TRUE(node.accept_client());
    ASSERT_TRUE(app->wait_title(ConnectedTitle));
    node.send("fresh session text\r");
    std::string out = pane_text(*app, LogOutputItem, "Log Output");
    EXPECT_NE(out.find("*** Disconnected\nfresh session text\n"), std::string::npos) << out;
}

TEST_F(Session, LinesTheNodeLeftUnendedAreNotGluedToWhatFollows) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    node.send("queued line of t" + FF + ESC + "\x5b" + "frame cut by the close");
    ASSERT_TRUE(wait_until([&] { return node.unacknowledged() == 0; }));
    node.close_client();
    EXPECT_TRUE(app->wait_title(DisconnectedByReceiveTitle));
    app->type_line(""); // connects again
    ASSERT_TRUE(node.accept_client());
    ASSERT_TRUE(app->wait_title(ConnectedTitle));
    node.send(FF + "first frame\r" + FE + "first line\r");
    EXPECT_EQ(pane_text(*app, LogOutputItem, "Log Output"),
              "queued line of t\n*** Disconnected\nfirst line\n");
    EXPECT_EQ(pane_text(*app, LogMonitorItem, "Log Monitor"),
              "frame cut by the close\nfirst frame\n");
    app->shot("held_lines_at_session_end");
}

TEST_F(Session, DisconnectOnceEndsTheSessionAtTheNextPoll) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    app->open(bar_entry::disconnect, 0);
    EXPECT_TRUE(node.wait_client_closed());
    EXPECT_TRUE(app->wait_title(DisconnectedByReceiveTitle));
    ASSERT_TRUE(app->wait_menus_closed()); // the entry's empty list closes by itself
    EXPECT_EQ(pane_text(*app, LogOutputItem, "Log Output"), "*** Disconnected\n");
}

// Ctrl+D twice in a row: the second step closes at once, unless a poll came
// between the two keys (a loaded machine) and took the end of the stream that
// the first step made; either way the session ends once, with one title.
TEST_F(Session, DisconnectTwiceEndsTheSessionOnce) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    node.send("a line before the end\r");
    run_command({"xdotool", "windowfocus", "--sync", std::to_string(app->main_window())},
                app->x().name());
    run_command({"xdotool", "key", "ctrl+d", "ctrl+d"}, app->x().name());
    EXPECT_TRUE(wait_until([&] {
        return app->title() == DisconnectedAtOnceTitle ||
               app->title() == DisconnectedByReceiveTitle;
    }));
    const std::string title = app->title();
    EXPECT_TRUE(node.wait_client_closed());
    std::string out = pane_text(*app, LogOutputItem, "Log Output");
    ASSERT_GE(out.size(), 17u);
    EXPECT_EQ(out.substr(out.size() - 17), "*** Disconnected\n");
    EXPECT_EQ(out.find("*** Disconnected\n"), out.size() - 17) << "the session ended once";
    EXPECT_EQ(app->title(), title); // no later poll changed it
}

TEST_F(Session, QuickDoubleClickOnDisconnectEndsTheSessionAndTheEntryTakesEnterAgain) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    auto bar = app->x().menubar_items(app->main_window());
    ASSERT_EQ(bar.size(), BarEntries);
    double_click_at(app->x(), bar[1].cx(), bar[1].cy(), 150ms);
    // Whether the second click comes before the next tick or after it, the
    // session ends, with one title or the other.
    EXPECT_TRUE(wait_until([&] {
        return app->title() == DisconnectedAtOnceTitle ||
               app->title() == DisconnectedByReceiveTitle;
    }));
    EXPECT_TRUE(node.wait_client_closed());
    EXPECT_TRUE(app->wait_menus_closed()); // no empty list left open
    app->shot("double_click_disconnect");
    // The bar has let go of the keyboard: Enter in the empty entry connects again.
    app->type_line("");
    ASSERT_TRUE(node.accept_client());
    EXPECT_TRUE(app->wait_title(ConnectedTitle));
}

TEST_F(Session, PassingOverDisconnectOnTheWayToAnotherMenuDoesNotDisconnect) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    auto bar = app->x().menubar_items(app->main_window());
    ASSERT_EQ(bar.size(), BarEntries);
    app->open(bar_entry::setup, SetupListItems);
    move_to(app->x(), bar[1].cx(), bar[1].cy());
    move_to(app->x(), bar[3].cx(), bar[3].cy());
    press_key(app->x(), app->main_window(), "Escape");
    ASSERT_TRUE(app->wait_menus_closed());
    // The keyboard moving across it does not disconnect either.
    press_key(app->x(), app->main_window(), "F10");
    press_key(app->x(), app->main_window(), "Right");
    press_key(app->x(), app->main_window(), "Left");
    press_key(app->x(), app->main_window(), "Escape");
    press_key(app->x(), app->main_window(), "Escape");
    ASSERT_TRUE(app->wait_menus_closed());
    app->type_line("still here");
    ASSERT_TRUE(node.wait_received("still here\r"));
    EXPECT_EQ(app->title(), ConnectedTitle);
}

TEST_F(Session, RefusedPortGivesTheConnectFailedBox) {
    ASSERT_TRUE(node.ok());
    loopback::refusing_port port;
    zav_app refused(settings_with_host(port.port));
    ASSERT_TRUE(refused.ok());
    refused.type_line("");
    unsigned long box = refused.x().wait_dialog(refused.program().pid(), "ZAVDorlink");
    ASSERT_NE(box, 0u);
    refused.shot("connect_failed");
    press_key(refused.x(), box, "Return");
    EXPECT_TRUE(wait_until([&] { return !refused.x().dialog_open(refused.program().pid()); }));
    EXPECT_EQ(refused.title(), "ZAVDorlink");
}

TEST_F(Session, LookupThatFailsGivesTheResolveBox) {
    // A port text that names no service fails at once, without asking a name server.
    zav_app app2(settings_with_host("nosuchservice"));
    ASSERT_TRUE(app2.ok());
    app2.type_line("");
    unsigned long box = app2.x().wait_dialog(app2.program().pid(), "Dorlink");
    ASSERT_NE(box, 0u);
    app2.shot("resolve_failed");
    press_key(app2.x(), box, "Return");
    EXPECT_TRUE(app2.wait_title(DisconnectedAtOnceTitle));
}

TEST_F(Session, MonitorAndPortItemsSendTheRunningFormWhileConnected) {
    start("PortMask=5\nMonPorts=4\nMTX=1\nMCOM=0\nMonNODES=0\nMONColour=1\nMUIONLY=0\n");
    ASSERT_TRUE(connect_by_enter(*app, node));
    struct Case {
        int item;
        std::string want;
    } cases[] = {
        {MonitorTx, "0 0 0 0 1 0"},    {MonitorSupervisor, "0 0 1 0 1 0"},
        {MonitorNodes, "0 0 1 1 1 0"}, {MonitorUiOnly, "0 0 1 1 1 1"},
        {EnableColour, "0 0 1 1 0 1"}, {Port1 + 1, "0 1 1 1 0 1"}, // ticks port 2
        {Port1, "0 1 1 1 0 1"},        {Port1 + 3, "0 1 1 1 0 1"},
    };
    // Port 1 was ticked (bit 0 of 5): unticking leaves 6, port 4 ticked gives e.
    cases[5].want = "7 0 1 1 0 1";
    cases[6].want = "6 0 1 1 0 1";
    cases[7].want = "e 0 1 1 0 1";
    cases[0].want = "5 0 0 0 1 0";
    cases[1].want = "5 0 1 0 1 0";
    cases[2].want = "5 0 1 1 1 0";
    cases[3].want = "5 0 1 1 1 1";
    cases[4].want = "5 0 1 1 0 1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto items = app->open(bar_entry::monitor, 10);
        ASSERT_EQ(items.size(), 10u);
        app->click_item(items, static_cast<std::size_t>(c.item));
        EXPECT_EQ(next_command(node), Backslashes + c.want + "\r");
        ASSERT_TRUE(app->wait_menus_closed());
    }
}

TEST_F(Session, TogglingWhileNotConnectedSendsNothingAndTheNextLoginCarriesIt) {
    start("MTX=0\n");
    auto items = app->open(bar_entry::monitor, 6);
    ASSERT_EQ(items.size(), 6u);
    app->click_item(items, MonitorTx);
    ASSERT_TRUE(app->wait_menus_closed());
    std::string sent;
    ASSERT_TRUE(connect_by_enter(*app, node, &sent));
    EXPECT_EQ(sent, "q8abc\rpw\rZAVDorlink\r" + Backslashes + "0 1 0 0 0 0\r");
}

TEST_F(Session, AddPortAppendsATickedItemForTheNextBitAndIsSavedAtExit) {
    start("MonPorts=3\nPortMask=8\n");
    ASSERT_TRUE(connect_by_enter(*app, node));
    ASSERT_TRUE(add_port(*app, 9));
    node.received();
    EXPECT_EQ(node.received(), ""); // adding sends nothing
    auto items = app->open(bar_entry::monitor, 10);
    ASSERT_EQ(items.size(), 10u);
    app->shot("add_port");
    // Port 4 stands for bit 3, which was set: unticking it clears the mask.
    app->click_item(items, Port1 + 3);
    EXPECT_EQ(next_command(node), Backslashes + "0 0 0 0 0 0\r");
    ASSERT_TRUE(app->wait_menus_closed());
    app->close_window();
    ASSERT_EQ(app->wait_exit(), 0);
    EXPECT_NE(app->settings().find("\nMonPorts=4\n"), std::string::npos) << app->settings();
    EXPECT_NE(app->settings().find("\nPortMask=0\n"), std::string::npos) << app->settings();
}

TEST_F(Session, AddPortStopsAtThirtyTwoItems) {
    start("MonPorts=31\n");
    ASSERT_TRUE(add_port(*app, 37)); // the 32nd item
    expect_add_port_refused_and_thirty_two_saved(*app);
}

TEST_F(Session, EnableBellsRingsForBelInTheMonitorPaneOnly) {
    start("Bells=0\n");
    ASSERT_TRUE(app->x().watch_bells());
    ASSERT_TRUE(connect_by_enter(*app, node));
    node.send(FF +
              "quiet\x07"
              "bell\r" +
              FE +
              "session\x07"
              "bell\r");
    EXPECT_EQ(pane_text(*app, LogMonitorItem, "Log Monitor"), "quiet\x07"
                                                              "bell\n");
    EXPECT_EQ(app->x().take_bells(), 0); // shown already, and it did not ring

    auto setup = app->open(bar_entry::setup, SetupListItems);
    ASSERT_EQ(setup.size(), SetupListItems);
    app->click_item(setup, EnableBells);
    ASSERT_TRUE(app->wait_menus_closed());
    node.send(FF +
              "one\x07"
              "two\x07"
              "\r" +
              FE +
              "out\x07"
              "put\r");
    int bells = 0;
    EXPECT_TRUE(wait_until([&] { return (bells += app->x().take_bells()) >= 2; }));
    EXPECT_EQ(pane_text(*app, LogMonitorItem, "Log Monitor"), "quiet\x07"
                                                              "bell\none two \n");
    EXPECT_EQ(pane_text(*app, LogOutputItem, "Log Output"), "session\x07"
                                                            "bell\nout\x07"
                                                            "put\n");
    EXPECT_EQ(bells + app->x().take_bells(), 2); // the output pane never rang
}

TEST_F(Session, ChoosingAHostFromTheConnectListConnectsToItAndIsSaved) {
    fake_node second;
    ASSERT_TRUE(second.ok());
    start("Host2=127.0.0.1\nPort2=" + std::to_string(second.port()) + "\nUser2=second\nPass2=x\n");
    auto hosts = app->open(bar_entry::connect, 6); // four hosts, a separator, Disconnect
    ASSERT_EQ(hosts.size(), 6u);
    app->click_item(hosts, 1);
    ASSERT_TRUE(second.accept_client());
    EXPECT_TRUE(second.wait_received("second\rx\rZAVDorlink\r"));
    EXPECT_TRUE(app->wait_title(ConnectedTitle));
    app->close_window();
    ASSERT_EQ(app->wait_exit(), 0);
    EXPECT_NE(app->settings().find("\nCurrentHost=1\n"), std::string::npos);
}

TEST_F(Session, HostDialogSavesTheHostWithAMaskedPassword) {
    start();
    unsigned long dialog = open_host_dialog(*app);
    ASSERT_NE(dialog, 0u);
    // The host entry has the focus with its text selected; Tab selects the next one's.
    type_text(app->x(), dialog, "qb7xyz.example");
    press_key(app->x(), dialog, "Tab");
    type_text(app->x(), dialog, "8011");
    press_key(app->x(), dialog, "Tab");
    type_text(app->x(), dialog, "newuser");
    press_key(app->x(), dialog, "Tab");
    type_text(app->x(), dialog, "new\\pass");
    app->shot("host_dialog");
    press_key(app->x(), dialog, "Tab");
    press_key(app->x(), dialog, "Return"); // the OK button has the focus after the entries
    ASSERT_TRUE(wait_until([&] { return !app->x().dialog_open(app->program().pid()); }));
    std::string s = app->settings();
    EXPECT_NE(s.find("\nHost1=qb7xyz.example\nPort1=8011\nUser1=newuser\nPass1=new\\\\pass\n"),
              std::string::npos)
        << s;
}

// A settings file that others can read gets the host's password: the save
// makes it 0600 and a message box over the dialog says so.
TEST_F(Session, HostDialogSaveOfAPasswordIntoAFileOthersCanReadMakesItPrivateAndSaysSo) {
    start();
    ASSERT_EQ(chmod(app->settings_path().c_str(), 0644), 0);
    unsigned long dialog = open_host_dialog(*app);
    ASSERT_NE(dialog, 0u);
    press_keys(app->x(), dialog, {"Tab", "Tab", "Tab", "Tab", "Return"});
    unsigned long box = 0;
    ASSERT_TRUE(wait_until([&] {
        box = app->x().wait_dialog(app->program().pid(), "Configuration", 100ms);
        return box != 0 && box != dialog;
    }));
    EXPECT_TRUE(app->shot("host_save_made_private"));
    struct stat st;
    ASSERT_EQ(stat(app->settings_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    press_key(app->x(), box, "Return");
    ASSERT_TRUE(wait_until([&] { return !app->x().dialog_open(app->program().pid()); }));
}

TEST_F(Session, HostDialogOkKeepsTheMenuAsTheUserLeftIt) {
    start("MonPorts=2\nPortMask=0\nMTX=0\n");
    ASSERT_TRUE(add_port(*app, 8));
    ASSERT_TRUE(add_port(*app, 9));
    auto items = app->open(bar_entry::monitor, 10);
    ASSERT_EQ(items.size(), 10u);
    app->click_item(items, MonitorTx); // ticked now, and stored only in memory
    ASSERT_TRUE(app->wait_menus_closed());
    ASSERT_TRUE(host_dialog_ok(*app));
    ASSERT_TRUE(add_port(*app, 10)); // Port 5, the next after the four shown
    std::string sent;
    ASSERT_TRUE(connect_by_enter(*app, node, &sent));
    EXPECT_EQ(sent, "q8abc\rpw\rZAVDorlink\r" + Backslashes + "0 1 0 0 0 0\r");
    items = app->open(bar_entry::monitor, 11);
    ASSERT_EQ(items.size(), 11u);
    app->click_item(items, Port1 + 4);
    EXPECT_EQ(next_command(node), Backslashes + "10 1 0 0 0 0\r"); // bit 4: Port 5
    ASSERT_TRUE(app->wait_menus_closed());
    app->close_window();
    ASSERT_EQ(app->wait_exit(), 0);
    EXPECT_NE(app->settings().find("\nMonPorts=5\n"), std::string::npos) << app->settings();
    EXPECT_NE(app->settings().find("\nMTX=1\n"), std::string::npos) << app->settings();
}

TEST_F(Session, AddPortAfterTheHostDialogStillStopsAtThirtyTwoItems) {
    start("MonPorts=30\n");
    ASSERT_TRUE(add_port(*app, 36));
    ASSERT_TRUE(host_dialog_ok(*app));
    ASSERT_TRUE(add_port(*app, 37)); // the 32nd item
    expect_add_port_refused_and_thirty_two_saved(*app);
}

TEST_F(Session, HostDialogSaveThatFailsSaysSoInAMessageBoxAndLeavesTheFile) {
    start();
    // The settings file becomes a directory while the program runs: no save can replace it.
    ASSERT_EQ(std::remove(app->settings_path().c_str()), 0);
    ASSERT_EQ(mkdir(app->settings_path().c_str(), 0700), 0);
    unsigned long dialog = open_host_dialog(*app);
    ASSERT_NE(dialog, 0u);
    press_keys(app->x(), dialog, {"Tab", "Tab", "Tab", "Tab", "Return"});
    // The box stands over the dialog until it is answered.
    ASSERT_TRUE(wait_until([&] {
        return app->x().wait_dialog(app->program().pid(), "Configuration", 100ms) != dialog;
    }));
    EXPECT_TRUE(app->shot("host_save_failed"));
    EXPECT_TRUE(app->x().dialog_open(app->program().pid()));
    struct stat st;
    ASSERT_EQ(stat(app->settings_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}
