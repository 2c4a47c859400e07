// What the panes draw into their curses windows, live and from the ring.
#include "../support/curses_pty.h"
#include "../support/terminal_state.h"
#include "colours.h"
#include "panes.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

void out(std::string_view s, attr_t a = pair_attr(PAIR_WHITE)) {
    append_out(s.data(), static_cast<int32_t>(s.size()), a);
}

// A 24x80 screen with an output window of `rows` rows.
class PaneDrawing : public terminal_state_test {
  protected:
    void make(int rows) {
        ASSERT_TRUE(pty.ok());
        start_color();
        for (short p = 1; p <= 9; p++) init_pair(p, COLOR_WHITE, COLOR_BLACK);
        out_win = newwin(rows, COLS, 1, 0);
        scrollok(out_win, TRUE);
    }
    curses_pty pty{24, 80};
};

using PaneWithoutWindow = terminal_state_test;

} // namespace

TEST_F(PaneDrawing, LiveTextIsDrawnInItsColours) {
    make(10);
    out(std::string_view("ok \x1b\x1ered\x1b\x32"
                         "bold\nnext",
                         19),
        pair_attr(PAIR_CYAN, true));
    EXPECT_EQ(row_text(out_win, 0), "ok redbold");
    EXPECT_EQ(cell_pair(out_win, 0, 0), PAIR_CYAN);
    EXPECT_TRUE(cell_bold(out_win, 0, 0));
    EXPECT_EQ(cell_pair(out_win, 0, 3), PAIR_RED);
    EXPECT_FALSE(cell_bold(out_win, 0, 3));
    EXPECT_EQ(cell_pair(out_win, 0, 6), PAIR_RED);
    EXPECT_TRUE(cell_bold(out_win, 0, 6));
    EXPECT_EQ(row_text(out_win, 1), "next");
    EXPECT_TRUE(cell_bold(out_win, 1, 0)); // the code stays in force after the line end
}

TEST_F(PaneDrawing, OverlongLineIsShownWholeLiveButRedrawnCut) {
    make(10);
    out(std::string(600, 'x') + "\n");
    // 600 characters wrap over 8 rows of 80: 7 full rows and 40 on the eighth.
    EXPECT_EQ(row_text(out_win, 7), std::string(40, 'x'));
    scrl_redraw_out();
    // The stored 511 fill 6 rows and 31 on the seventh.
    EXPECT_EQ(row_text(out_win, 6), std::string(31, 'x'));
    EXPECT_EQ(row_text(out_win, 7), "");
}

TEST_F(PaneDrawing, RedrawOfFewLinesLeavesTheCursorBelowThem) {
    make(10);
    out("one\ntwo\nthree\n");
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 0), "one");
    EXPECT_EQ(row_text(out_win, 2), "three");
    int y, x;
    getyx(out_win, y, x);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(x, 0);
    // New text continues there.
    out("four");
    EXPECT_EQ(row_text(out_win, 3), "four");
}

TEST_F(PaneDrawing, RedrawAtAnOffsetShowsTheLinesBeforeIt) {
    make(10);
    for (int i = 0; i < 30; i++) out("line " + std::to_string(i) + "\n");
    out_scroll = 5;
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 0), "line 15");
    EXPECT_EQ(row_text(out_win, 9), "line 24");
    // While scrolled back, arriving text is stored but not drawn.
    out("line 30\n");
    EXPECT_EQ(out_sbuf_count, 31);
    EXPECT_EQ(row_text(out_win, 9), "line 24");
    out_scroll = 0;
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 8), "line 30");
}

// A live redraw used to leave the cursor at the end of the last line, so that
// the next text was drawn glued to it, and it dropped the partial line.
TEST_F(PaneDrawing, LiveRedrawLeavesTheNextTextOnARowOfItsOwn) {
    make(10);
    for (int i = 0; i < 30; i++) out("line " + std::to_string(i) + "\n");
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 8), "line 29");
    EXPECT_EQ(row_text(out_win, 9), "");
    out("next\n");
    EXPECT_EQ(row_text(out_win, 7), "line 29");
    EXPECT_EQ(row_text(out_win, 8), "next");
}

TEST_F(PaneDrawing, LiveRedrawShowsThePartialLine) {
    make(10);
    out("welcome\n");
    out(std::string_view("log\x1b\x1ein: ", 9), pair_attr(PAIR_YELLOW));
    werase(out_win);
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 0), "welcome");
    EXPECT_EQ(row_text(out_win, 1), "login:");
    EXPECT_EQ(cell_pair(out_win, 1, 0), PAIR_YELLOW);
    EXPECT_EQ(cell_pair(out_win, 1, 3), PAIR_RED);
    out("me\n");
    EXPECT_EQ(row_text(out_win, 1), "login: me");

    // Only a partial line, nothing complete yet.
    panes_reset();
    out("prompt> ");
    werase(out_win);
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 0), "prompt>");
}

// Wrapped lines that needed more rows than the window has used to be written
// over its bottom row, one after another.
TEST_F(PaneDrawing, WrappedLinesThatOverflowTheWindowScrollItsTopAway) {
    make(10);
    for (int i = 0; i < 10; i++) out(std::string(200, static_cast<char>('a' + i)) + "\n");
    out_scroll = 1; // lines 0 to 8, 3 rows each
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 9), std::string(40, 'i'));
    EXPECT_EQ(row_text(out_win, 8), std::string(80, 'i'));
    EXPECT_EQ(row_text(out_win, 7), std::string(80, 'i'));
    EXPECT_EQ(row_text(out_win, 6), std::string(40, 'h'));
    EXPECT_EQ(row_text(out_win, 0), std::string(40, 'f'));
}

TEST_F(PaneDrawing, ScrolledRedrawDoesNotShowThePartialLine) {
    make(10);
    for (int i = 0; i < 30; i++) out("line " + std::to_string(i) + "\n");
    out("partial");
    out_scroll = 1;
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 9), "line 28");
}

TEST_F(PaneDrawing, RedrawRestoresTheColoursOfAStoredLine) {
    make(10);
    out(std::string_view("ab\x1b\x5a"
                         "cd\n",
                         7),
        pair_attr(PAIR_YELLOW));
    werase(out_win);
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 0), "abcd");
    EXPECT_EQ(cell_pair(out_win, 0, 1), PAIR_YELLOW);
    EXPECT_EQ(cell_pair(out_win, 0, 2), PAIR_MAGENTA);
}

TEST_F(PaneDrawing, EmptyRingRedrawsAnEmptyWindow) {
    make(5);
    waddstr(out_win, "junk");
    scrl_redraw_out();
    EXPECT_EQ(row_text(out_win, 0), "");
}

TEST_F(PaneWithoutWindow, StoresButDoesNotDraw) {
    // No screen at all: every drawing call must be skipped.
    out("stored\n");
    scrl_redraw_out();
    scrl_redraw_mon();
    EXPECT_EQ(out_sbuf_count, 1);
}
