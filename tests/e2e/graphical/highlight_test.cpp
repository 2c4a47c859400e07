// The real ZAVDorlink and highlighted lines: the node's lines that hold the
// user name (with any SSID) or a word of the Highlight list are shown bold on
// a coloured background in either pane, while the client's own lines never
// are; with the window not focused each such line is counted in the title and
// the window asks for attention until it is focused again.
#include "fake_node.h"
#include "panes.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gtest/gtest.h>

namespace {

const std::string FF = "\xff", FE = "\xfe", ESC = "\x1b";

// The highlight background, #ffe07a.
int lit_pixels(const std::string& png, const x_rect& r) {
    return count_colour(png, r, 0xff, 0xe0, 0x7a);
}

} // namespace

TEST(HighlightedLines,
     TheNodesLinesWithTheUserNameOrAWordAreLitAndCountedWhileTheWindowIsElsewhere) {
    ASSERT_EQ(std::string(HighlightBackground), "#ffe07a");
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port()),
                                   "Position=0,0,800,600\nHighlight= qb0net , Tonight\n",
                                   "N0CALL"));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    x_rect w = app.x().geometry(app.main_window());
    // The monitor pane keeps its 100 pixels at the top; the output pane has the rest.
    x_rect upper{w.x, w.y + 30, w.w, 90}, lower{w.x, w.y + 140, w.w, w.h - 200};

    // The client's own echo of a line holding the user name is not lit.
    app.type_line("n0call here");
    ASSERT_TRUE(node.wait_received("n0call here\r"));
    ASSERT_EQ(pane_text(app, LogOutputItem, "Log Output"), "n0call here\n");
    // Judged once the echo is drawn: dark text in the output pane.
    ASSERT_TRUE(app.shot_when("highlight_echo", [&](const std::string& png) {
        return count_pixels(png, lower, [](const guchar* c) { return c[0] + c[1] + c[2] < 200; }) >
               0;
    }));
    EXPECT_EQ(lit_pixels(app.shot_path("highlight_echo"), lower), 0);

    // Elsewhere: three of the node's lines match, in both panes.
    app.x().focus_elsewhere();
    ASSERT_TRUE(node.send("plain line\r"
                          "N0CALLX is another station\r" +
                          ESC + "\x5b" + "QB0ZZZ de n0call-7: hello\r" + FF + ESC + "\x14" +
                          "QB0ZZZ>QB0NET Port=1 <UI>:\rnet is on TONIGHT\r" + FE +
                          "QN0CALL is not the user\r"));
    const std::string counted = "(3 new) " + ConnectedTitle;
    ASSERT_TRUE(app.wait_title(counted)) << app.title();
    EXPECT_TRUE(app.x().urgent(app.main_window()));
    ASSERT_TRUE(app.shot_when("highlight_lines",
                              [&](const std::string& png) {
                                  return lit_pixels(png, upper) > 0 && lit_pixels(png, lower) > 0;
                              }))
        << "no lit line in " << app.shot_path("highlight_lines");
    // Two lit lines above, one below (the red one), none of the others.
    EXPECT_EQ(pane_text(app, LogOutputItem, "Log Output"),
              "n0call here\nplain line\nN0CALLX is another station\nQB0ZZZ de n0call-7: hello\n"
              "QN0CALL is not the user\n");

    // Focused again: the count and the hint go.
    press_key(app.x(), app.main_window(), "End");
    EXPECT_TRUE(app.wait_title(ConnectedTitle)) << app.title();
    EXPECT_TRUE(wait_until([&] { return !app.x().urgent(app.main_window()); }));
    // A match while the window has the focus is lit but not counted.
    ASSERT_TRUE(node.send("for N0CALL again\r"));
    ASSERT_TRUE(wait_until([&] {
        return pane_text(app, LogOutputItem, "Log Output").ends_with("for N0CALL again\n");
    }));
    EXPECT_EQ(app.title(), ConnectedTitle);
    EXPECT_FALSE(app.x().urgent(app.main_window()));
}
