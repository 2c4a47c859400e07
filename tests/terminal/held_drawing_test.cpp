// Live drawing held back while the node's stream is read, and done at once:
// the screen must end up as drawing each piece at once would have left it.
#include "../support/curses_pty.h"
#include "../support/terminal_state.h"
#include "client.h"
#include "colours.h"
#include "panes.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

void out(std::string_view s, attr_t a = pair_attr(PAIR_WHITE)) {
    append_out(s.data(), static_cast<int32_t>(s.size()), a);
}

// Every cell of a window (character, colour pair, bold) and its cursor.
struct window_image {
    std::vector<std::string> rows;
    std::vector<std::vector<int>> styles;
    int y = 0, x = 0;
    bool operator==(const window_image&) const = default;
};

window_image image(WINDOW* win) {
    window_image im;
    getyx(win, im.y, im.x);
    for (int y = 0; y < getmaxy(win); y++) {
        im.rows.push_back(row_text(win, y));
        std::vector<int> st;
        for (int x = 0; x < getmaxx(win); x++)
            st.push_back(cell_pair(win, y, x) * 2 + (cell_bold(win, y, x) ? 1 : 0));
        im.styles.push_back(st);
    }
    return im;
}

class HeldDrawing : public terminal_state_test {
  protected:
    void SetUp() override {
        terminal_state_test::SetUp();
        ASSERT_TRUE(pty.ok());
        start_color();
        // Distinct colours, so that a cell drawn in the wrong pair shows.
        for (short p = 1; p <= 9; p++) init_pair(p, static_cast<short>(p % 8), COLOR_BLACK);
        out_win = newwin(10, COLS, 1, 0);
        scrollok(out_win, TRUE);
    }
    void TearDown() override {
        if (out_win) delwin(out_win);
        terminal_state_test::TearDown();
    }
    void start_again() {
        panes_reset();
        werase(out_win);
        wmove(out_win, 0, 0);
    }
    curses_pty pty{24, 80};
};

// A node prompt, the echo of a typed line joined to it, colour codes, an ESC
// cut off at the end of a call, CR LF, a line longer than the window.
void mixed_calls() {
    out("login: ");
    out("> abc\n", pair_attr(PAIR_CYAN, true));
    out("\x1b\x5a"
        "magenta\r\nplain again\r");
    out("cut code \x1b");
    out("x continues\n", pair_attr(PAIR_GREEN));
    out(std::string(130, 'w') + "\n");
    out("partial \x1b\x3c"
        "bold red");
}

} // namespace

TEST_F(HeldDrawing, HeldTextIsDrawnAsDrawingItAtOnceWould) {
    mixed_calls();
    const window_image at_once = image(out_win);

    start_again();
    const window_image blank = image(out_win);
    panes_hold();
    mixed_calls();
    EXPECT_TRUE(image(out_win) == blank) << "drawn before the flush";
    panes_flush();
    const window_image held = image(out_win);
    EXPECT_EQ(held.rows, at_once.rows);
    EXPECT_TRUE(held.styles == at_once.styles);
    EXPECT_EQ(held.y, at_once.y);
    EXPECT_EQ(held.x, at_once.x);
}

TEST_F(HeldDrawing, TextIsStoredWhileHeld) {
    panes_hold();
    out("one\ntwo\nthree");
    EXPECT_EQ(out_sbuf_count, 2);
    EXPECT_EQ(std::string(out_part, static_cast<size_t>(out_part_len)), "three");
    panes_flush();
    EXPECT_EQ(out_sbuf_count, 2);
}

TEST_F(HeldDrawing, AFloodShowsTheNewestLinesAndThePartialLine) {
    panes_hold();
    std::string flood;
    for (int i = 0; i <= 2000; i++) flood += "line " + std::to_string(i) + "\r\n";
    out(flood);
    out("tail");
    panes_flush();
    const window_image flushed = image(out_win);
    EXPECT_EQ(flushed.rows[9], "tail");
    EXPECT_EQ(flushed.rows[7], "line 2000");
    EXPECT_EQ(flushed.rows[8], ""); // the LF of the CR LF pair: an empty line
    EXPECT_EQ(flushed.y, 9);
    EXPECT_EQ(flushed.x, 4);
    // The same as a live redraw from the ring.
    scrl_redraw_out();
    EXPECT_TRUE(image(out_win) == flushed);
    // Text that comes next continues the partial line.
    out(" end\n");
    EXPECT_EQ(row_text(out_win, 8), "tail end");
}

TEST_F(HeldDrawing, AScrolledBackPaneIsNotDrawn) {
    for (int i = 0; i < 30; i++) out("old " + std::to_string(i) + "\n");
    out_scroll = 5;
    scrl_redraw_out();
    const window_image before = image(out_win);
    panes_hold();
    out("new line\n");
    panes_flush();
    EXPECT_TRUE(image(out_win) == before);
    EXPECT_EQ(out_sbuf_count, 31);
}

TEST_F(HeldDrawing, FlushWithoutHoldOrTextChangesNothing) {
    out("shown\n");
    const window_image before = image(out_win);
    panes_flush();
    panes_hold();
    panes_flush();
    EXPECT_TRUE(image(out_win) == before);
}
