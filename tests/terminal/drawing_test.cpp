// What the screen's windows hold after drawing: layout, separators, status
// line, input area, frames and the scroll keys, read back cell by cell.
#include "../support/curses_pty.h"
#include "../support/terminal_state.h"
#include "client.h"
#include "colours.h"
#include "connection.h"
#include "input.h"
#include "main_loop.h"
#include "panes.h"
#include "screen.h"
#include "session_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

// The horizontal box-drawing line, which cell_char reports as a wide character.
constexpr wchar_t HLINE = L'\x2500';

// Appends to the output pane. The length is in bytes, and a line is finished only by a newline in
// s.
void out(const std::string& s, attr_t a = pair_attr(PAIR_WHITE)) {
    append_out(s.data(), static_cast<int32_t>(s.size()), a);
}

void type(const std::string& s) {
    // The loop variable is unsigned so that UTF-8 bytes reach handle_key as 128 to 255. As plain
    // char they could be negative.
    for (unsigned char c : s) handle_key(c);
}

// A screen of the given size with the colour pairs and the windows made.
class Screen : public terminal_state_test {
  protected:
    // The order matters: the terminal must exist before the colour pairs are set up, and the
    // windows come last because their backgrounds use the pairs and their layout depends on
    // mon_visible.
    void make(int rows, int cols, bool mon = true) {
        pty = std::make_unique<curses_pty>(rows, cols);
        ASSERT_TRUE(pty->ok());
        // Makes sure curses took over the requested size, since the positions in the tests are
        // worked out from it.
        ASSERT_EQ(LINES, rows);
        ASSERT_EQ(COLS, cols);
        init_colors();
        mon_visible = mon ? 1 : 0;
        create_windows();
    }
    // A pointer, because each test picks its own screen size in make() and the fixture's
    // constructor can't know it.
    std::unique_ptr<curses_pty> pty;
};

struct win_place {
    WINDOW* win;
    int top;
    int rows;
};

// Besides top and height, every pane must start at column 0 and span the whole screen width.
void expect_place(const char* name, WINDOW* win, int top, int rows) {
    SCOPED_TRACE(name);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(getbegy(win), top);
    EXPECT_EQ(getmaxy(win), rows);
    EXPECT_EQ(getbegx(win), 0);
    EXPECT_EQ(getmaxx(win), COLS);
}

// The separator row holds the line with the title centred at column x.
void expect_separator(WINDOW* win, const std::string& title, int x) {
    ASSERT_NE(win, nullptr);
    for (int c = 0; c < COLS; c++) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cell_pair(win, 0, c), PAIR_SEP);
        // Compares the title byte by byte with the cells, so it works only for ASCII titles, where
        // one byte is one column.
        const bool in_title = c >= x && c < x + static_cast<int>(title.size());
        if (in_title) {
            EXPECT_EQ(cell_char(win, 0, c), static_cast<wchar_t>(title[c - x]));
            EXPECT_TRUE(cell_bold(win, 0, c));
        } else {
            EXPECT_EQ(cell_char(win, 0, c), HLINE);
            EXPECT_FALSE(cell_bold(win, 0, c));
        }
    }
}

using StatusText = terminal_state_test;

} // namespace

TEST_F(Screen, LayoutOn24LinesWithTheMonitor) {
    // Status, two separators and four input rows take 7 of the 24 lines. The other 17 are shared
    // by the panes, 8 for the monitor and the odd row for the output.
    make(24, 80);
    expect_place("status", status_win, 0, 1);
    expect_place("monitor", mon_win, 1, 8);
    expect_place("upper separator", sep_win, 9, 1);
    expect_place("output", out_win, 10, 9);
    expect_place("input separator", sep2_win, 19, 1);
    expect_place("input", input_win, 20, 4);
    expect_separator(sep_win, " Output ", 36);
    expect_separator(sep2_win, " Input ", 36);
    EXPECT_EQ(cell_pair(out_win, 0, 0), PAIR_WHITE); // pane background
    // The last cell of the input area, never written to, shows that the background covers the
    // whole window.
    EXPECT_EQ(cell_pair(input_win, 3, 79), PAIR_INPUT);
}

TEST_F(Screen, LayoutOn24LinesWithoutTheMonitor) {
    make(24, 80, false);
    EXPECT_EQ(mon_win, nullptr);
    EXPECT_EQ(sep_win, nullptr);
    expect_place("status", status_win, 0, 1);
    // No monitor means no upper separator either, so the output gets 24 - 6 = 18 rows.
    expect_place("output", out_win, 1, 18);
    expect_place("input separator", sep2_win, 19, 1);
    expect_place("input", input_win, 20, 4);
}

TEST_F(Screen, ShowingTheMonitorAgainRebuildsTheLayout) {
    make(26, 80, false);
    // Setting the flag alone changes no window. The layout follows only with the next
    // create_windows.
    mon_visible = 1;
    create_windows();
    // 26 - 7 = 19 rows are shared as 9 and 10, and the output starts below the separator at 1 + 9
    // + 1 = 11.
    expect_place("monitor", mon_win, 1, 9);
    expect_place("output", out_win, 11, 10);
}

TEST_F(Screen, SeparatorOnFourColumnsHasNoTitle) {
    make(24, 4);
    // The title needs seven columns. On four it is left out and the line runs through.
    for (int c = 0; c < 4; c++) EXPECT_EQ(cell_char(sep2_win, 0, c), HLINE);
}

TEST_F(Screen, SeparatorTitleWiderThanTheScreenStartsAtColumn0) {
    make(24, 10);
    fill_sep(sep_win, " Output [scrolled - PgDn=live] ");
    // The title has 31 columns. A centred start would be negative, so it begins at 0 and is cut
    // after ten cells.
    EXPECT_EQ(row_text(sep_win, 0), " Output [s");
}

TEST_F(Screen, StatusLineNotConnected) {
    make(24, 80);
    draw_status();
    EXPECT_EQ(row_text(status_win, 0), " Dorlink v0.0.52 | Not connected | Mon:ON | Ctrl+A=Menu");
    EXPECT_EQ(cell_pair(status_win, 0, 1), PAIR_STATUS);
    EXPECT_TRUE(cell_bold(status_win, 0, 1));
    EXPECT_EQ(cell_pair(status_win, 0, 79), PAIR_STATUS); // the background fills the row
    // Only the flag changes here, the windows stay: the status text goes by mon_visible, not by
    // whether the pane exists.
    mon_visible = 0;
    draw_status();
    EXPECT_EQ(row_text(status_win, 0), " Dorlink v0.0.52 | Not connected | Mon:OFF | Ctrl+A=Menu");
}

TEST_F(Screen, StatusLineConnectedIsCutAtTheRightEdge) {
    make(24, 40);
    // The status line takes the host's label from the path field.
    strcpy(hosts[0].path, "QB7XYZ");
    current_host = 0;
    connected = 1;
    connect_time = time(nullptr) - 3725;
    draw_status();
    // 3725 s are 62 minutes and 5 seconds. The text is cut after exactly 40 cells and doesn't
    // wrap.
    EXPECT_EQ(row_text(status_win, 0), " Dorlink v0.0.52 | QB7XYZ | 62:05 | Mon:");
}

// A file's progress and the count of new highlighted lines stand before the
// menu hint while the line fits; on a narrow terminal they come right after
// the program's name, so that the cut at the right edge takes the host, the
// clock and the hint rather than the progress.
TEST(StatusNotes, StandBeforeTheHintOrRightAfterTheNameWhenTheLineIsTooWide) {
    struct Case {
        const char* name;
        const char* notes;
        int width;
        const char* expect;
    };
    const char* line = " Dorlink v0.0.52 | 127.0.0.1:8010 (N0CALL) | 00:05 | Mon:ON | Ctrl+A=Menu";
    const Case cases[] = {
        {"no notes", "", 80, line},
        {"fits", " | 2 new", 120,
         " Dorlink v0.0.52 | 127.0.0.1:8010 (N0CALL) | 00:05 | Mon:ON | 2 new | Ctrl+A=Menu"},
        {"too wide at 80 columns", " | Sending bulletin.txt: 45 of 120 lines", 80,
         " Dorlink v0.0.52 | Sending bulletin.txt: 45 of 120 lines | 127.0.0.1:8010 (N0CALL) | "
         "00:05 | Mon:ON | Ctrl+A=Menu"},
        {"both, too wide", " | 3 new | Sending b.txt: 1 of 2 lines", 80,
         " Dorlink v0.0.52 | 3 new | Sending b.txt: 1 of 2 lines | 127.0.0.1:8010 (N0CALL) | "
         "00:05 | Mon:ON | Ctrl+A=Menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[256];
        snprintf(buf, sizeof buf, "%s", line);
        status_add_notes(buf, sizeof buf, c.notes, c.width);
        EXPECT_STREQ(buf, c.expect);
    }
}

// Needs no curses screen: format_status gets the time, the host and the flags as arguments and
// writes into a buffer.
TEST_F(StatusText, ClockAndMarks) {
    struct Case {
        const char* name;
        long seconds;
        int log;
        int mon;
        const char* expect;
    };
    const Case cases[] = {
        {"just connected", 0, 0, 1, " Dorlink v0.0.52 | Home | 00:00 | Mon:ON | Ctrl+A=Menu"},
        {"an hour and more", 3725, 0, 1, " Dorlink v0.0.52 | Home | 62:05 | Mon:ON | Ctrl+A=Menu"},
        {"minutes never roll over", 125 * 60, 1, 0,
         " Dorlink v0.0.52 | Home | 125:00 | Mon:OFF | LOG | Ctrl+A=Menu"},
        {"clock set back", -30, 0, 1, " Dorlink v0.0.52 | Home | 00:00 | Mon:ON | Ctrl+A=Menu"},
    };
    const time_t since = 1000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[256];
        // The table lists log before mon, while the call takes mon before log.
        format_status(buf, sizeof buf, since + c.seconds, "Home", since, c.mon != 0, c.log != 0);
        EXPECT_STREQ(buf, c.expect);
    }
    char buf[256];
    // Without a host the line has neither clock nor log mark, even though the log flag is set in
    // this call.
    format_status(buf, sizeof buf, since, nullptr, since, true, true);
    EXPECT_STREQ(buf, " Dorlink v0.0.52 | Not connected | Mon:ON | Ctrl+A=Menu");
}

TEST_F(Screen, StatusLineAfterADisconnectNamesNoHost) {
    // A host stays current after a disconnect, but the line takes its other form.
    make(24, 80);
    strcpy(hosts[1].path, "Home");
    current_host = 1;
    connected = 1;
    connect_time = time(nullptr) - 65;
    logging = 1;
    draw_status();
    EXPECT_EQ(row_text(status_win, 0),
              " Dorlink v0.0.52 | Home | 01:05 | Mon:ON | LOG | Ctrl+A=Menu");
    connected = 0;
    logging = 0;
    draw_status();
    EXPECT_EQ(row_text(status_win, 0), " Dorlink v0.0.52 | Not connected | Mon:ON | Ctrl+A=Menu");
}

TEST_F(Screen, InputOf200CharactersWrapsAndPlacesTheCursorBehind) {
    make(24, 80);
    type(std::string(200, 'a'));
    draw_input();
    // The prompt takes two columns, so the rows hold 78, 80 and 42 characters, 200 in all. The
    // cursor follows in column 42 of the third row.
    EXPECT_EQ(row_text(input_win, 0), "> " + std::string(78, 'a'));
    EXPECT_EQ(row_text(input_win, 1), std::string(80, 'a'));
    EXPECT_EQ(row_text(input_win, 2), std::string(42, 'a'));
    EXPECT_EQ(cell_pair(input_win, 2, 41), PAIR_INPUT);
    int y, x;
    getyx(input_win, y, x);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(x, 42);
}

TEST_F(Screen, InputOf330CharactersShowsWhatFitsAndLeavesTheCursorOnTheLastCell) {
    make(24, 80);
    std::string s;
    for (int i = 0; i < 330; i++) s += static_cast<char>('a' + i % 26);
    type(s);
    draw_input();
    // Rows 0 to 2 show 78 + 80 + 80 = 238 characters, so the last row starts at index 238 and ends
    // at 317. The remaining 12 aren't shown.
    EXPECT_EQ(row_text(input_win, 3), s.substr(238, 80));
    EXPECT_EQ(cell_char(input_win, 3, 79), static_cast<wchar_t>(s[317]));
    int y, x;
    getyx(input_win, y, x);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(x, 79);
}

TEST_F(Screen, InputThatEndsAtARowEndPutsTheCursorOnTheNextRow) {
    make(24, 80);
    type(std::string(78, 'b'));
    draw_input();
    int y, x;
    getyx(input_win, y, x);
    // 2 + 78 fills the row exactly, and the cursor wraps to where the next character will go.
    EXPECT_EQ(y, 1);
    EXPECT_EQ(x, 0);
}

TEST_F(Screen, InputShowsAUtf8CharacterInOneCell) {
    make(24, 80);
    type("caf\xc3\xa9!");
    // input_len counts bytes: the accented letter adds two. On the screen it takes one cell, so
    // the cursor is at 2 + 5 = 7.
    EXPECT_EQ(input_len, 6);
    draw_input();
    EXPECT_EQ(row_text(input_win, 0), "> caf\xc3\xa9!");
    int y, x;
    getyx(input_win, y, x);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(x, 7);
}

TEST_F(Screen, StatusRedrawLeavesTheTerminalCursorInTheInputArea) {
    make(24, 80);
    type("abc");
    draw_input();
    strcpy(hosts[0].path, "Node");
    current_host = 0;
    connected = 1;
    connect_time = time(nullptr) - 1;
    // Drawn after the input on purpose: refreshing the status window would otherwise leave the
    // terminal's cursor in the top row.
    draw_status();
    int y, x;
    ASSERT_TRUE(placed_cursor(y, x));
    EXPECT_EQ(y, 20);
    // Two columns of prompt and three letters. Row 20 is the first row of the input area on this
    // screen.
    EXPECT_EQ(x, 5);
}

TEST_F(Screen, BoxUsesLineCharacters) {
    make(24, 80);
    // Not owned by the fixture, so the test deletes it itself.
    WINDOW* w = newwin(5, 10, 3, 3);
    draw_box(w);
    EXPECT_EQ(cell_char(w, 0, 0), L'\x250C');
    EXPECT_EQ(cell_char(w, 0, 9), L'\x2510');
    EXPECT_EQ(cell_char(w, 4, 0), L'\x2514');
    EXPECT_EQ(cell_char(w, 4, 9), L'\x2518');
    EXPECT_EQ(cell_char(w, 0, 5), HLINE);
    EXPECT_EQ(cell_char(w, 4, 5), HLINE);
    EXPECT_EQ(cell_char(w, 2, 0), L'\x2502');
    EXPECT_EQ(cell_char(w, 2, 9), L'\x2502');
    delwin(w);
    draw_box(nullptr); // an absent window draws nothing
}

TEST_F(Screen, PageKeysScrollTheOutputPaneAndRelabelItsSeparator) {
    make(24, 80); // output pane of 9 rows
    for (int i = 0; i < 30; i++) out("line " + std::to_string(i) + "\n");
    handle_key(KEY_NPAGE); // live: nothing
    EXPECT_EQ(out_scroll, 0);
    handle_key(KEY_PPAGE);
    // One page is the height of the pane, nine rows.
    EXPECT_EQ(out_scroll, 9);
    expect_separator(sep_win, " Output [scrolled - PgDn=live] ", 24);
    // 30 lines, offset 9: lines 12 to 20 on the 9 rows.
    EXPECT_EQ(row_text(out_win, 0), "line 12");
    // The offset counts back from the last finished line: 29 - 9 = 20 is at the bottom.
    EXPECT_EQ(row_text(out_win, 8), "line 20");
    for (int i = 0; i < 5; i++) handle_key(KEY_PPAGE);
    // Six pages would be 54. The offset stops at 30 - 1 = 29, so the oldest line stays in view.
    EXPECT_EQ(out_scroll, 29);
    EXPECT_EQ(row_text(out_win, 0), "line 0");
    handle_key(KEY_NPAGE);
    EXPECT_EQ(out_scroll, 20);
    handle_key(KEY_NPAGE);
    handle_key(KEY_NPAGE);
    handle_key(KEY_NPAGE);
    // 20, 11, 2, then 0: the last step is cut short instead of going negative.
    EXPECT_EQ(out_scroll, 0);
    expect_separator(sep_win, " Output ", 36);
    EXPECT_EQ(row_text(out_win, 7), "line 29");
    // In the live view the bottom row holds the still empty line after the last newline.
    EXPECT_EQ(row_text(out_win, 8), "");
}

TEST_F(Screen, PageUpOnOneLineStaysLive) {
    make(24, 80);
    out("only\n");
    handle_key(KEY_PPAGE);
    // The limit is the number of lines less one, here 0, so the separator keeps its plain title.
    EXPECT_EQ(out_scroll, 0);
    expect_separator(sep_win, " Output ", 36);
}

TEST_F(Screen, HomeAndEndScrollTheMonitorPaneOnlyWhileItIsShown) {
    make(24, 80); // monitor pane of 8 rows
    for (int i = 0; i < 20; i++) {
        const std::string s = "mon " + std::to_string(i) + "\n";
        append_mon(s.data(), static_cast<int32_t>(s.size()), pair_attr(PAIR_GREEN));
    }
    handle_key(KEY_END);
    EXPECT_EQ(mon_scroll, 0);
    handle_key(KEY_HOME);
    EXPECT_EQ(mon_scroll, 8);
    // 19 - 8 = 11 is at the bottom, by the same count as in the output pane.
    EXPECT_EQ(row_text(mon_win, 7), "mon 11");
    EXPECT_EQ(cell_pair(mon_win, 7, 0), PAIR_GREEN);
    expect_separator(sep_win, " Output ", 36); // the monitor pane has no indicator
    handle_key(KEY_END);
    EXPECT_EQ(mon_scroll, 0);
    EXPECT_EQ(row_text(mon_win, 6), "mon 19");

    mon_visible = 0;
    create_windows();
    // With the pane hidden, the key must leave the offset alone, or the monitor would come back
    // scrolled.
    handle_key(KEY_HOME);
    EXPECT_EQ(mon_scroll, 0);
}

TEST_F(Screen, OutputScrollsWithoutALabelWhileTheMonitorIsHidden) {
    make(24, 80, false); // output pane of 18 rows
    for (int i = 0; i < 40; i++) out("line " + std::to_string(i) + "\n");
    handle_key(KEY_PPAGE);
    EXPECT_EQ(out_scroll, 18);
    // There is no upper separator to relabel, yet scrolling works: 39 - 18 = 21 is at the bottom.
    EXPECT_EQ(row_text(out_win, 17), "line 21");
}

TEST_F(Screen, RepaintRestoresWhatADialogCovered) {
    make(24, 80);
    out("greeting\n", pair_attr(PAIR_CYAN, true));
    type("typed");
    draw_input();
    draw_status();
    WINDOW* dialog = newwin(24, 80, 0, 0);
    werase(dialog);
    wrefresh(dialog);
    // curscr is curses' record of what the terminal shows. The empty row proves that the dialog
    // really covered the pane.
    EXPECT_EQ(row_text(curscr, 10), "");
    // delwin doesn't bring back what was below the window, so the panes have to be painted again.
    delwin(dialog);
    force_repaint();
    EXPECT_EQ(row_text(curscr, 0), " Dorlink v0.0.52 | Not connected | Mon:ON | Ctrl+A=Menu");
    EXPECT_EQ(row_text(curscr, 10), "greeting");
    EXPECT_EQ(cell_pair(curscr, 10, 0), PAIR_CYAN);
    EXPECT_EQ(row_text(curscr, 20), "> typed");
    EXPECT_EQ(cell_char(curscr, 19, 0), HLINE);
}

TEST_F(Screen, ResizeRebuildKeepsLineHistoryAndOffsets) {
    make(24, 80);
    for (int i = 0; i < 30; i++) out("line " + std::to_string(i) + "\n");
    type("kept");
    handle_key(KEY_PPAGE);
    pty->resize(30, 100);
    handle_key(KEY_RESIZE);
    screen_draw_marked(); // as the main loop does after the keys it took
    expect_place("output", out_win, 13, 12);
    EXPECT_EQ(getmaxx(out_win), 100);
    EXPECT_EQ(out_scroll, 9);
    expect_separator(sep_win, " Output [scrolled - PgDn=live] ", 34);
    EXPECT_EQ(row_text(out_win, 11), "line 20");
    EXPECT_EQ(row_text(input_win, 0), "> kept");
}

TEST_F(Screen, DrawingIntoATinyScreenDoesNotCrash) {
    // Three lines are fewer than the seven that status, separators and input take on a normal
    // screen.
    make(3, 2);
    out("text that is far wider than the screen\n");
    type("abc");
    for (int key : {KEY_PPAGE, KEY_NPAGE, KEY_HOME, KEY_END}) handle_key(key);
    draw_status();
    draw_input();
    force_repaint();
    // There is nothing to compare: the test passes by getting this far.
    SUCCEED();
}
