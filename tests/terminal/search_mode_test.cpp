// The search from the keyboard over the real panes: the prompt, the view
// scrolled to each match, the mark in reverse video, n and N, leaving.
#include "../support/curses_pty.h"
#include "../support/terminal_state.h"
#include "client.h"
#include "colours.h"
#include "input.h"
#include "keys.h"
#include "main_loop.h"
#include "panes.h"
#include "redraw.h"
#include "screen.h"
#include "search_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

void out(std::string_view s, attr_t a = pair_attr(PAIR_WHITE)) {
    append_out(s.data(), static_cast<int32_t>(s.size()), a);
}

// A key as the main loop takes it: handled, then the input area and what the
// key marked drawn.
void key(int k) {
    handle_key(k);
    redraw_mark(REDRAW_INPUT);
    screen_draw_marked();
}

void type(std::string_view s) {
    for (unsigned char c : s) key(c);
}

// Columns of a row drawn in reverse video, as a string of '^' and ' '.
std::string marks(WINDOW* win, int y) {
    std::string m;
    for (int x = 0; x < 20; x++) m += cell_reversed(win, y, x) ? '^' : ' ';
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

// A 24x80 screen with a monitor pane of 6 rows, an output pane of 10 and the input area.
class SearchMode : public terminal_state_test {
  protected:
    void SetUp() override {
        terminal_state_test::SetUp();
        ASSERT_TRUE(pty.ok());
        start_color();
        for (short p = 1; p <= 9; p++) init_pair(p, COLOR_WHITE, COLOR_BLACK);
        mon_win = newwin(6, COLS, 1, 0);
        scrollok(mon_win, TRUE);
        out_win = newwin(10, COLS, 8, 0);
        scrollok(out_win, TRUE);
        input_win = newwin(4, COLS, 20, 0);
        // 30 lines; "find" in lines 5, 12 and 20 (0 = oldest), in varying case.
        for (int i = 0; i < 30; i++) {
            std::string l = "line " + std::to_string(i);
            if (i == 5) l += " Find me";
            if (i == 12) l += " FIND me";
            if (i == 20) l += " find me";
            out(l + "\n");
        }
    }
    // The row of the output pane that shows the text, or -1.
    int out_row(const std::string& text) {
        for (int y = 0; y < 10; y++)
            if (row_text(out_win, y) == text) return y;
        return -1;
    }
    curses_pty pty{24, 80};
};

} // namespace

TEST_F(SearchMode, EnterFindsTheNewestMatchAndNAndShiftNStep) {
    search_open_prompt();
    EXPECT_EQ(search_mode_state(), search_state::prompt);
    type("FIND");
    EXPECT_EQ(row_text(input_win, 0), "Search: FIND");
    key(KEY_ENTER);
    ASSERT_EQ(search_mode_state(), search_state::active);
    // Line 20 is the last line shown: 9 lines newer than it are out of view.
    EXPECT_EQ(out_scroll, 9);
    EXPECT_EQ(out_row("line 20 find me"), 9);
    EXPECT_EQ(marks(out_win, 9), "        ^^^^");
    EXPECT_EQ(row_text(input_win, 3), "n=older  N=newer  Esc=leave");

    key('n');
    EXPECT_EQ(out_scroll, 17);
    EXPECT_EQ(out_row("line 12 FIND me"), 9);
    EXPECT_EQ(marks(out_win, 9), "        ^^^^");
    key('n');
    EXPECT_EQ(out_scroll, 24);
    // With fewer older lines than rows the view starts at the top.
    EXPECT_EQ(out_row("line 5 Find me"), 5);
    EXPECT_EQ(marks(out_win, 5), "       ^^^^");
    // Past the oldest match the view stays and the input area says so.
    key('n');
    EXPECT_EQ(out_scroll, 24);
    EXPECT_EQ(row_text(input_win, 3), "No older match.  n=older  N=newer  Esc=leave");
    key('N');
    EXPECT_EQ(out_scroll, 17);
    key('N');
    EXPECT_EQ(out_scroll, 9);
    key('N');
    EXPECT_EQ(out_scroll, 9);
    EXPECT_EQ(row_text(input_win, 3), "No newer match.  n=older  N=newer  Esc=leave");
}

TEST_F(SearchMode, EscAndEndLeaveWithTheViewWhereItIsAndTheMarkGone) {
    for (int leave : {KEY_ESC, KEY_END}) {
        SCOPED_TRACE(leave);
        out_scroll = 0;
        search_open_prompt();
        type("find");
        key(KEY_LF);
        ASSERT_EQ(search_mode_state(), search_state::active);
        key(leave);
        EXPECT_EQ(search_mode_state(), search_state::off);
        EXPECT_EQ(out_scroll, 9);
        EXPECT_EQ(out_row("line 20 find me"), 9);
        EXPECT_EQ(marks(out_win, 9), "");
        EXPECT_EQ(row_text(input_win, 0), ">");
    }
}

TEST_F(SearchMode, PageKeysScrollWhileTheSearchStaysAndTypingLeavesIt) {
    search_open_prompt();
    type("find");
    key(KEY_ENTER);
    key(KEY_NPAGE);
    EXPECT_EQ(out_scroll, 0);
    EXPECT_EQ(search_mode_state(), search_state::active);
    key('n');
    EXPECT_EQ(out_scroll, 17);
    // Any other key ends the search and does what it does in normal mode.
    key('x');
    EXPECT_EQ(search_mode_state(), search_state::off);
    EXPECT_EQ(std::string(input_buf, static_cast<size_t>(input_len)), "x");
    EXPECT_EQ(out_scroll, 17);
}

TEST_F(SearchMode, NoMatchSaysNotFoundInYellowAndEndsTheSearch) {
    search_open_prompt();
    type("nowhere");
    key(KEY_ENTER);
    EXPECT_EQ(search_mode_state(), search_state::off);
    EXPECT_EQ(out_scroll, 0);
    const pane_text last = pane_line_at(pane_id::output, pane_line_count(pane_id::output) - 1);
    EXPECT_EQ(std::string(last.text, static_cast<size_t>(last.len)), "Not found: nowhere");
    EXPECT_EQ(last.attr, pair_attr(PAIR_YELLOW));
    // The input area says it too, until the next key.
    EXPECT_EQ(search_missed_note(), "Not found: nowhere");
    key('x');
    EXPECT_EQ(search_missed_note(), "");
}

TEST_F(SearchMode, PromptTakesUtf8AndBackspaceRemovesAWholeCharacter) {
    out("Gr\xC3\xBC\xC3\x9F"
        "e aus Wien\n");
    search_open_prompt();
    type("GR\xC3\x9C\xC3\x9F");
    key(KEY_BACKSPACE);
    EXPECT_EQ(search_text(), "GR\xC3\x9C");
    key(KEY_BACKSPACE);
    key(KEY_BACKSPACE);
    EXPECT_EQ(search_text(), "G");
    type("r");
    key(KEY_ENTER);
    ASSERT_EQ(search_mode_state(), search_state::active);
    EXPECT_EQ(out_scroll, 0);
    EXPECT_EQ(marks(out_win, 8), "^^");
}

TEST_F(SearchMode, TheLineNotYetEndedIsSearchedToo) {
    out("NODE} ");
    search_open_prompt();
    type("node}");
    key(KEY_ENTER);
    ASSERT_EQ(search_mode_state(), search_state::active);
    EXPECT_EQ(out_scroll, 0);
    EXPECT_EQ(row_text(out_win, 9), "NODE}");
    EXPECT_EQ(marks(out_win, 9), "^^^^^");
    key('n');
    EXPECT_EQ(out_scroll, 0); // no older line holds "node}"
    EXPECT_EQ(row_text(input_win, 3), "No older match.  n=older  N=newer  Esc=leave");
}

TEST_F(SearchMode, TabSearchesTheMonitorPane) {
    for (int i = 0; i < 12; i++) {
        const std::string f = "frame " + std::to_string(i) + (i == 3 ? " PORT=7" : "") + "\r";
        append_mon(f.data(), static_cast<int32_t>(f.size()), pair_attr(PAIR_GREEN));
    }
    search_open_prompt();
    key(KEY_TAB);
    EXPECT_EQ(search_pane(), pane_id::monitor);
    type("port=");
    EXPECT_EQ(row_text(input_win, 0), "Search monitor: port=");
    key(KEY_ENTER);
    ASSERT_EQ(search_mode_state(), search_state::active);
    EXPECT_EQ(mon_scroll, 8);
    EXPECT_EQ(out_scroll, 0);
    EXPECT_EQ(row_text(mon_win, 3), "frame 3 PORT=7");
    EXPECT_EQ(marks(mon_win, 3), "        ^^^^^");
    key(KEY_ESC);
    EXPECT_EQ(row_text(mon_win, 3), "frame 3 PORT=7");
    EXPECT_EQ(marks(mon_win, 3), "");

    // With the monitor pane hidden, Tab keeps to the output pane.
    mon_visible = 0;
    search_open_prompt();
    key(KEY_TAB);
    EXPECT_EQ(search_pane(), pane_id::output);
    EXPECT_EQ(row_text(input_win, 3), "Enter=find  Esc=cancel");
}

TEST_F(SearchMode, MatchedLineKeepsItsMarkWhileNewLinesArrive) {
    search_open_prompt();
    type("line 12 ");
    key(KEY_ENTER);
    ASSERT_EQ(out_scroll, 17);
    out("new 1\nnew 2\n");
    // The serial number names the line, not its place from the newest.
    out_scroll += 2;
    scrl_redraw_out();
    EXPECT_EQ(out_row("line 12 FIND me"), 9);
    EXPECT_EQ(marks(out_win, 9), "^^^^^^^^");
    key('n');
    EXPECT_EQ(row_text(input_win, 3), "No older match.  n=older  N=newer  Esc=leave");
}

TEST_F(SearchMode, EmptyPromptOrEscClosesItAndTheInputLineComesBack) {
    type("half");
    search_open_prompt();
    key(KEY_ENTER);
    EXPECT_EQ(search_mode_state(), search_state::off);
    EXPECT_EQ(row_text(input_win, 0), "> half");
    search_open_prompt();
    type("abc");
    key(KEY_ESC);
    EXPECT_EQ(search_mode_state(), search_state::off);
    EXPECT_EQ(row_text(input_win, 0), "> half");
    EXPECT_EQ(out_scroll, 0);
}
