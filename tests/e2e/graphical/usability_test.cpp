// The real ZAVDorlink as a first-time user meets it: the command line, the
// start-up hint, the Connect list's Disconnect by keyboard, the entry's
// history, Enter in the host dialog and the host labels right after a save,
// and a connect that gets no answer. A node that stops reading is in
// graphical_stalled_node_test.cpp.
#include "fake_node.h"
#include "zav_app.h"
#include "zav_steps.h"

#include "loopback.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// The program run without a display; its status, output and errors.
struct run_result {
    int status = -1;
    std::string out, err;
};
run_result run_without_display(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ZAVDORLINK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    temp_dir home;
    child_process p(argv, {"DISPLAY=", "HOME=" + home.path(), "LC_ALL=C"});
    run_result r;
    int status = 0;
    if (p.wait_exit(status, 10s) && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = p.out();
    r.err = p.err();
    return r;
}

// Pixels darker than the pane's white background inside a rectangle of a screenshot.
int dark_pixels(const std::string& png, const x_rect& r) {
    return count_pixels(png, r,
                        [](const guchar* c) { return c[0] < 100 && c[1] < 100 && c[2] < 100; });
}

// Setup > TCP Hosts, opened as a person does: onto the item, and a click if
// its list has not opened by itself.
std::vector<x_rect> open_tcp_hosts(zav_app& app) {
    auto setup = app.open(bar_entry::setup, SetupListItems);
    if (setup.size() != SetupListItems) return {};
    move_to(app.x(), setup[TcpHosts].cx(), setup[TcpHosts].cy());
    std::vector<x_rect> hosts;
    auto listed = [&] {
        if (app.x().open_menu_count() < 2) return false;
        hosts = app.x().open_menu_items();
        return hosts.size() == 4;
    };
    if (!wait_until(listed, 2s)) {
        click_at(app.x(), setup[TcpHosts].cx(), setup[TcpHosts].cy());
        wait_until(listed, 5s);
    }
    return hosts;
}

x_rect output_pane(zav_app& app) {
    x_rect w = app.x().geometry(app.main_window());
    return {w.x + 10, w.y + w.h / 2 + 20, w.w - 40, w.h / 2 - 70};
}

} // namespace

TEST(CommandLine, VersionHelpAndTheirMistakesWithoutADisplay) {
    run_result v = run_without_display({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "ZAVDorlink 1.0.0.32\n");
    EXPECT_EQ(v.err, "");

    run_result h = run_without_display({"--help"});
    EXPECT_EQ(h.status, 0);
    for (const char* option : {"--version", "--help", "--display=DISPLAY", "--sync", "--name"})
        EXPECT_NE(h.out.find(option), std::string::npos) << option << " missing from\n" << h.out;
    EXPECT_EQ(h.err, "");

    struct Case {
        std::vector<std::string> args;
        const char* problem;
    } mistakes[] = {
        {{"--bogus"}, "ZAVDorlink: Unknown option --bogus\n"},
        {{"stray"}, "ZAVDorlink: unexpected argument stray\n"},
    };
    for (const Case& c : mistakes) {
        SCOPED_TRACE(c.problem);
        run_result r = run_without_display(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with(c.problem)) << r.err;
        EXPECT_NE(r.err.find("--display=DISPLAY"), std::string::npos) << r.err;
    }
}

TEST(StartupHint, AnEmptyWindowSaysWhatToDoAndTheHintIsNeverLoggedOrSent) {
    {
        zav_app app;
        ASSERT_TRUE(app.ok());
        // The hint is judged once it has been drawn, however slow the start.
        EXPECT_TRUE(app.shot_when("hint_no_host", [&](const std::string& png) {
            return dark_pixels(png, output_pane(app)) > 50;
        })) << dark_pixels(app.shot_path("hint_no_host"), output_pane(app));
        EXPECT_EQ(pane_text(app, LogOutputItem, "Log Output"), "");
        app.close_window();
        EXPECT_EQ(app.wait_exit(), 0);
        EXPECT_EQ(app.settings().find("No host"), std::string::npos);
    }
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port())));
    ASSERT_TRUE(app.ok());
    EXPECT_TRUE(app.shot_when("hint_with_host", [&](const std::string& png) {
        return dark_pixels(png, output_pane(app)) > 50;
    })) << dark_pixels(app.shot_path("hint_with_host"), output_pane(app));
    ASSERT_TRUE(connect_by_enter(app, node));
    // Connected: the hint has gone, and it never reached the node.
    EXPECT_TRUE(app.shot_when("hint_gone", [&](const std::string& png) {
        return dark_pixels(png, output_pane(app)) == 0;
    })) << dark_pixels(app.shot_path("hint_gone"), output_pane(app));
    node.send("first\r");
    EXPECT_EQ(pane_text(app, LogOutputItem, "Log Output"), "first\n");
    EXPECT_EQ(node.received().find("Press Enter"), std::string::npos);
}

TEST(Keyboard, TheConnectListsDisconnectByKeyboardAndCtrlD) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port())));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    // F10 opens the Connect list; its hosts cannot be chosen while connected,
    // so Down lands on Disconnect.
    press_key(app.x(), app.main_window(), "F10");
    ASSERT_TRUE(wait_until([&] { return app.x().open_menu_count() > 0; }));
    press_key(app.x(), app.main_window(), "Down");
    app.shot("connect_list_disconnect");
    press_key(app.x(), app.main_window(), "Return");
    EXPECT_TRUE(node.wait_client_closed());
    EXPECT_TRUE(app.wait_title(DisconnectedByReceiveTitle));
    EXPECT_TRUE(app.wait_menus_closed());

    // Ctrl+D does the same from the entry.
    ASSERT_TRUE(connect_by_enter(app, node));
    press_key(app.x(), app.main_window(), "ctrl+d");
    EXPECT_TRUE(node.wait_client_closed());
    EXPECT_TRUE(app.wait_title(DisconnectedByReceiveTitle));
}

TEST(Keyboard, UpAndDownBrowseTheLinesSent) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port())));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    app.type_line("first");
    app.type_line("second");
    ASSERT_TRUE(node.wait_received("first\rsecond\r"));
    node.clear_received();
    press_key(app.x(), app.main_window(), "Up");
    press_key(app.x(), app.main_window(), "Up");
    press_key(app.x(), app.main_window(), "Return");
    EXPECT_TRUE(node.wait_received("first\r"));
    node.clear_received();
    // Typed text comes back after Up and Down.
    type_text(app.x(), app.main_window(), "draft");
    press_key(app.x(), app.main_window(), "Up");
    press_key(app.x(), app.main_window(), "Down");
    press_key(app.x(), app.main_window(), "Return");
    EXPECT_TRUE(node.wait_received("draft\r"));
    EXPECT_EQ(node.received(), "draft\r");
}

TEST(HostDialog, EnterInAFieldSavesAndBothListsShowTheHostAtOnce) {
    // Large enough that a click beside the open lists lands on a pane.
    zav_app app("[Session 1]\nPosition=0,0,800,600\n");
    ASSERT_TRUE(app.ok());
    auto before = app.open(bar_entry::connect, 6);
    ASSERT_EQ(before.size(), 6u);
    app.shot("labels_empty");
    int empty_width = before[1].w;
    ASSERT_TRUE(app.click_beside_menus());

    auto hosts = open_tcp_hosts(app);
    ASSERT_EQ(hosts.size(), 4u);
    app.click_item(hosts, 1);
    unsigned long dialog = app.x().wait_dialog(app.program().pid(), "Configuration");
    ASSERT_NE(dialog, 0u);
    type_text(app.x(), dialog, "127.0.0.1");
    press_key(app.x(), dialog, "Tab");
    type_text(app.x(), dialog, "8012");
    press_key(app.x(), dialog, "Tab");
    type_text(app.x(), dialog, "n0call");
    press_key(app.x(), dialog, "Return"); // in the Username field
    EXPECT_TRUE(wait_until([&] { return !app.x().dialog_open(app.program().pid()); }));
    EXPECT_TRUE(wait_until([&] {
        std::string s = app.settings();
        return s.find("Host2=127.0.0.1\n") != std::string::npos &&
               s.find("Port2=8012\n") != std::string::npos &&
               s.find("User2=n0call\n") != std::string::npos;
    }));

    // "127.0.0.1:8012 (n0call)" is wider than "(empty)" in both lists.
    auto after = app.open(bar_entry::connect, 6);
    ASSERT_EQ(after.size(), 6u);
    app.shot("labels_after_save");
    EXPECT_GT(after[1].w, empty_width);
    ASSERT_TRUE(app.click_beside_menus());
    hosts = open_tcp_hosts(app);
    ASSERT_EQ(hosts.size(), 4u);
    app.shot("tcp_hosts_after_save");
    EXPECT_GT(hosts[1].w, empty_width);
}

TEST(Connecting, ANodeThatNeverAnswersFailsWithinFiveSecondsWhileTheWindowAnswers) {
    loopback::full_queue_listener silent;
    if (!silent.stalled()) GTEST_SKIP() << "the kernel answered every queued connection";
    zav_app app(settings_with_host(silent.port()));
    ASSERT_TRUE(app.ok());
    auto start = std::chrono::steady_clock::now();
    app.type_line("");
    // While the connect waits, the menus open and close.
    auto setup = app.open(bar_entry::setup, SetupListItems, 2s);
    EXPECT_EQ(setup.size(), SetupListItems);
    app.shot("connect_waiting_menu_open");
    press_key(app.x(), app.main_window(), "Escape");
    EXPECT_TRUE(app.wait_menus_closed(2s));
    unsigned long box = app.x().wait_dialog(app.program().pid(), "ZAVDorlink", 10s);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_NE(box, 0u);
    EXPECT_LT(waited, 7s);
    EXPECT_GT(waited, 4s);
    app.shot("connect_failed_box");
    EXPECT_EQ(app.title(), "ZAVDorlink");
}
