// The layout arithmetic and the scroll steps, for several terminal heights.
#include "main_loop.h"
#include "screen.h"

#include <gtest/gtest.h>

// Checks the pure arithmetic that places the panes and moves the scroll offset, with no curses
// screen involved. Each table row gives one input and its whole expected result, so a change to a
// rule shows up as a named case.
TEST(Layout, RowsForSeveralHeights) {
    struct Case {
        int lines;
        bool mon;
        layout expect; // h, mon_top, mon_rows, sep_row, out_top, out_rows, sep2_row, input_top
    };
    // With the monitor on, h is lines - 7, otherwise lines - 6. The monitor gets h / 2 rounded
    // down and the output pane the rest: 26 lines give h 19, 9 monitor rows and 10 output rows.
    // With it off, mon_top and sep_row are -1.
    const Case cases[] = {
        {24, true, {17, 1, 8, 9, 10, 9, 19, 20}},
        {24, false, {18, -1, 0, -1, 1, 18, 19, 20}},
        {25, true, {18, 1, 9, 10, 11, 9, 20, 21}},
        {26, true, {19, 1, 9, 10, 11, 10, 21, 22}},
        {50, false, {44, -1, 0, -1, 1, 44, 45, 46}},
        // Below the minimum the panes keep 4 rows and the layout runs past the screen.
        {11, true, {4, 1, 2, 3, 4, 2, 6, 7}},
        {8, true, {4, 1, 2, 3, 4, 2, 6, 7}},
        {10, false, {4, -1, 0, -1, 1, 4, 5, 6}},
        {1, false, {4, -1, 0, -1, 1, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << (c.mon ? " with" : " without") << " monitor");
        const layout l = compute_layout(c.lines, c.mon);
        EXPECT_EQ(l.h, c.expect.h);
        EXPECT_EQ(l.mon_top, c.expect.mon_top);
        EXPECT_EQ(l.mon_rows, c.expect.mon_rows);
        EXPECT_EQ(l.sep_row, c.expect.sep_row);
        EXPECT_EQ(l.out_top, c.expect.out_top);
        EXPECT_EQ(l.out_rows, c.expect.out_rows);
        EXPECT_EQ(l.sep2_row, c.expect.sep2_row);
        EXPECT_EQ(l.input_top, c.expect.input_top);
    }
}

TEST(ScrollSteps, PagesStopAtTheOldestLineAndAtLive) {
    struct Case {
        const char* name;
        bool back;
        int scroll, page, count, expect;
    };
    // Going back stops at count - 1: 20 + 20 would be 40, but 25 lines allow 24. An empty pane
    // gives 0, not -1. Going forward stops at 0, the live view.
    const Case cases[] = {
        {"back from live", true, 0, 20, 1000, 20},
        {"back again", true, 20, 20, 1000, 40},
        {"back, stopped at the oldest", true, 20, 20, 25, 24},
        {"back on one line", true, 0, 20, 1, 0},
        {"back on no line", true, 0, 20, 0, 0},
        {"forward", false, 30, 20, 1000, 10},
        {"forward to live", false, 10, 20, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int got = c.back ? scroll_page_back(c.scroll, c.page, c.count)
                               : scroll_page_forward(c.scroll, c.page);
        EXPECT_EQ(got, c.expect);
    }
}
