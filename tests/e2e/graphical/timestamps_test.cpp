// The real ZAVDorlink with Timestamps=1: each line of both panes starts with
// the local time "HH:MM " in a dim grey, kept with the line when the window
// is drawn again; Setup > Timestamps switches it off for the lines after.
#include "fake_node.h"
#include "panes.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

const std::string FF = "\xff", FE = "\xfe";

// Whether `text` is "HH:MM " of a minute from `before` to now.
bool time_of_now(const std::string& text, std::time_t before) {
    for (std::time_t t = before - before % 60; t <= std::time(nullptr); t += 60) {
        std::tm local{};
        localtime_r(&t, &local);
        char s[8];
        std::snprintf(s, sizeof s, "%02d:%02d ", local.tm_hour, local.tm_min);
        if (text == s) return true;
    }
    return false;
}

// The grey of the times, #8c8c8c.
int time_pixels(const std::string& png, const x_rect& r) {
    return count_colour(png, r, 0x8c, 0x8c, 0x8c);
}

} // namespace

TEST(Timestamps, EveryLineOfBothPanesHasItsTimeAfterARedrawUntilSwitchedOff) {
    ASSERT_EQ(std::string(TimeColour), "#8c8c8c");
    fake_node node;
    ASSERT_TRUE(node.ok());
    const std::time_t before = std::time(nullptr);
    zav_app app(
        settings_with_host(std::to_string(node.port()), "Position=0,0,800,600\nTimestamps=1\n"));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    ASSERT_TRUE(node.send("from the node\r" + FF + "a frame line\r" + FE));
    ASSERT_TRUE(wait_until([&] { return node.client_receive_queue() == 0; }));
    ASSERT_TRUE(wait_until(
        [&] { return pane_text(app, LogOutputItem, "Log Output").ends_with("from the node\n"); }));
    app.type_line("typed");
    ASSERT_TRUE(node.wait_received("typed\r"));
    std::string out = pane_text(app, LogOutputItem, "Log Output");
    std::string mon = pane_text(app, LogMonitorItem, "Log Monitor");
    ASSERT_EQ(out.size(), 2 * 6 + std::string("from the node\ntyped\n").size()) << out;
    EXPECT_TRUE(time_of_now(out.substr(0, 6), before)) << out;
    EXPECT_EQ(out.substr(6, 14), "from the node\n");
    EXPECT_TRUE(time_of_now(out.substr(20, 6), before)) << out;
    EXPECT_EQ(out.substr(26), "typed\n");
    ASSERT_EQ(mon.size(), 6 + std::string("a frame line\n").size()) << mon;
    EXPECT_TRUE(time_of_now(mon.substr(0, 6), before)) << mon;

    // Drawn again at another size, the times stand where they stood, in grey.
    run_command(
        {"xdotool", "windowsize", "--sync", std::to_string(app.main_window()), "700", "500"},
        app.x().name());
    run_command(
        {"xdotool", "windowsize", "--sync", std::to_string(app.main_window()), "800", "600"},
        app.x().name());
    x_rect w = app.x().geometry(app.main_window());
    x_rect upper{w.x, w.y + 30, 60, 90}, lower{w.x, w.y + 140, 60, w.h - 200};
    ASSERT_TRUE(app.shot_when("timestamps_redrawn", [&](const std::string& png) {
        return time_pixels(png, upper) > 0 && time_pixels(png, lower) > 0;
    }));
    EXPECT_EQ(pane_text(app, LogOutputItem, "Log Output"), out);

    // Off: the next line has no time, and the file keeps the key as 0.
    auto setup = app.open(bar_entry::setup, SetupListItems);
    ASSERT_EQ(setup.size(), SetupListItems);
    app.click_item(setup, TimestampsItem);
    ASSERT_TRUE(app.wait_menus_closed());
    ASSERT_TRUE(node.send("after\r"));
    ASSERT_TRUE(
        wait_until([&] { return pane_text(app, LogOutputItem, "Log Output") == out + "after\n"; }));
    app.close_window();
    ASSERT_EQ(app.wait_exit(), 0);
    EXPECT_NE(app.settings().find("\nTimestamps=0\n"), std::string::npos) << app.settings();
}
