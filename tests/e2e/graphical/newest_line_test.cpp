// The real ZAVDorlink after a burst longer than its panes keep: once the
// program has taken in every byte, both panes show their newest line, and
// keep showing it, burst after burst. Each burst ends with one red line in
// each pane, so a screenshot tells whether the view reached the end.
#include "fake_node.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gtest/gtest.h>

namespace {

const std::string FF = "\xff", FE = "\xfe", ESC = "\x1b";

// 15,000 lines of 60 bytes for each pane, 5,000 over the bound: black text,
// and at the end one line in red (colour code 91) that names the burst.
std::string burst(int n) {
    std::string s;
    s.reserve(2 * 15'000 * 64);
    char line[64];
    for (int i = 0; i < 14'999; ++i) {
        std::snprintf(line, sizeof line,
                      "burst %d line %05d of the listing, sixty bytes each....\r", n, i);
        s += line;
        s += FF;
        s += line;
        s += FE;
    }
    std::snprintf(line, sizeof line, "burst %d: the newest line, in red, at the very end......\r",
                  n);
    s += ESC + "\x5b" + line + FF + ESC + "\x5b" + line + FE;
    return s;
}

} // namespace

TEST(NewestLine, ABurstOverTheBoundLeavesTheLastLineOnScreenInBothPanes) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port())));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    x_rect w = app.x().geometry(app.main_window());
    x_rect upper{w.x, w.y + 30, w.w, w.h / 2 - 40},
        lower{w.x, w.y + w.h / 2 + 10, w.w, w.h / 2 - 50};
    const std::string png = std::string(SCREENSHOT_DIR) + "/newest_line.png";
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("burst " + std::to_string(n));
        ASSERT_TRUE(node.send(burst(n)));
        // Every byte taken in by the program before the picture is judged.
        ASSERT_TRUE(wait_until(
            [&] { return node.unacknowledged() == 0 && node.client_receive_queue() == 0; }, 60s));
        bool shown = wait_until(
            [&] {
                return app.shot("newest_line") && count_colour(png, upper, 255, 0, 0) > 20 &&
                       count_colour(png, lower, 255, 0, 0) > 20;
            },
            10s);
        EXPECT_TRUE(shown) << "red pixels: monitor pane " << count_colour(png, upper, 255, 0, 0)
                           << ", output pane " << count_colour(png, lower, 255, 0, 0);
        app.shot("newest_line_burst_" + std::to_string(n));
    }
}
