// The node's text as it was sent: characters beyond ASCII, tabs and the
// controls that must not reach the terminal, stored and drawn, on a curses
// screen of 24x80.
#include "../support/curses_pty.h"
#include "../support/terminal_state.h"
#include "client.h"
#include "pane_rings.h"
#include "panes.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

namespace {

void out(std::string_view s, attr_t a = pair_attr(PAIR_WHITE)) {
    append_out(s.data(), static_cast<int32_t>(s.size()), a);
}

// The characters of a row, one per cell (a wide character's second cell
// shows as nothing), trailing blanks removed.
std::string row_cells(WINDOW* win, int y) {
    std::string s;
    for (int x = 0; x < getmaxx(win); x++) {
        const wchar_t c = cell_char(win, y, x);
        if (x > 0 && c == cell_char(win, y, x - 1) && c > 0x7F && wcwidth(c) == 2) continue;
        char mb[8];
        const int n = wctomb(mb, c == 0 ? L' ' : c);
        if (n > 0) s.append(mb, static_cast<size_t>(n));
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class PaneText : public terminal_state_test {
  protected:
    void SetUp() override {
        terminal_state_test::SetUp();
        ASSERT_TRUE(pty.ok());
        start_color();
        for (short p = 1; p <= 9; p++) init_pair(p, COLOR_WHITE, COLOR_BLACK);
        out_win = newwin(10, 80, 1, 0);
        scrollok(out_win, TRUE);
    }
    void TearDown() override {
        terminal_state_test::TearDown();
        setlocale(LC_ALL, "C.UTF-8");
    }
    curses_pty pty{24, 80};
};

} // namespace

// Every byte from 128 on and every tab was dropped: "Grüße" showed as "Gre".
TEST_F(PaneText, ReceivedBytesAndTheCellsOnScreen) {
    struct Case {
        const char* name;
        std::vector<std::string> calls; // the bytes, as the node's receives cut them
        std::string shown;              // row 0 of the pane, live and redrawn
        std::string stored;             // the stored line
    };
    const Case cases[] = {
        {"UTF-8",
         {"Gr\xc3\xbc\xc3\x9f"
          "e \xe2\x82\xac 5"},
         "Grüße € 5",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac 5"},
        {"Latin-1",
         {"Gr\xfc\xdf"
          "e"},
         "Grüße",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
        {"a stray continuation byte and a lead byte before ASCII",
         {"\xa9 \xc3x"},
         "© Ãx",
         "\xc2\xa9 \xc3\x83x"},
        {"a character cut across receives",
         {"1 \xe2\x82", "\xac 2 \xf0\x9f", "\x93\xa1"},
         "1 € 2 📡",
         "1 \xe2\x82\xac 2 \xf0\x9f\x93\xa1"},
        {"an unfinished character before the line end", {"a\xe2\x82", "\r"}, "aâ?", "a\xc3\xa2?"},
        {"a surrogate is no UTF-8", {"\xed\xa0\x80!"}, "í\u00a0?!", "\xc3\xad\xc2\xa0?!"},
        {"tabs to the next multiple of 8",
         {"a\tb\tc\t\tend"},
         "a       b       c               end",
         "a\tb\tc\t\tend"},
        {"a tab on a stop moves a whole 8", {"12345678\tX"}, "12345678        X", "12345678\tX"},
        {"C1 controls, as UTF-8 and as Latin-1", {"<\xc2\x85><\x9b>"}, "<?><?>", "<?><?>"},
        {"bidirectional and format controls",
         {"\xe2\x80\xae"
          "abc \xe2\x81\xa6x\xe2\x81\xa9 \xef\xbb\xbf\xe2\x80\x8bz"},
         "?abc ?x? ??z",
         "?abc ?x? ??z"},
        {"other control bytes and DEL are dropped",
         {"a\x01\x07\x08\x7f"
          "b"},
         "ab",
         "ab"},
        {"a colour code next to a multibyte character",
         {"\xc3\xa9\x1b\x1e\xc3\xa9\x1b\x05x"},
         "ééx",
         "\xc3\xa9\x1b\x1e\xc3\xa9\x1b\x05x"},
        {"wide characters", {"\xe6\x97\xa5\xe6\x9c\xac!"}, "日本!", "\xe6\x97\xa5\xe6\x9c\xac!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panes_reset();
        werase(out_win);
        wmove(out_win, 0, 0);
        for (const std::string& call : c.calls) out(call);
        if (out_sbuf_count == 0) out("\n");
        ASSERT_EQ(out_sbuf_count, 1);
        EXPECT_EQ(line_text(newest_out_line()), c.stored);
        EXPECT_EQ(row_cells(out_win, 0), c.shown);
        scrl_redraw_out();
        EXPECT_EQ(row_cells(out_win, 0), c.shown) << "redrawn";
    }
}

TEST_F(PaneText, ColourCodeNextToAMultibyteCharacterColoursIt) {
    out("\xc3\xa9\x1b\x1e\xc3\xa9\n");
    EXPECT_EQ(cell_pair(out_win, 0, 0), PAIR_WHITE);
    EXPECT_EQ(cell_pair(out_win, 0, 1), PAIR_RED);
    EXPECT_EQ(cell_char(out_win, 0, 1), L'\u00e9');
}

// The 511-byte limit of a stored line counts bytes, and a character that does
// not fit whole is not stored, nor anything after it on that line.
TEST_F(PaneText, StoredLineIsNeverCutInsideACharacter) {
    struct Case {
        int before; // ASCII bytes already in the line
        std::string next;
        int stored_len;
    };
    const Case cases[] = {
        {509, "\xc3\xa9", 511},
        {510, "\xc3\xa9", 510},
        {510, "\xe2\x82\xac", 510},
        {508, "\xf0\x9f\x93\xa1", 508},
        {507, "\xf0\x9f\x93\xa1", 511},
        {510, "\xfc", 510},
        {510, "\t", 511},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        SCOPED_TRACE(c.next);
        panes_reset();
        out(std::string(static_cast<size_t>(c.before), 'x') + c.next + "y\n");
        ASSERT_EQ(out_sbuf_count, 1);
        EXPECT_EQ(newest_out_line().len, c.stored_len);
        const std::string stored = line_text(newest_out_line());
        EXPECT_EQ(stored.find('y'), std::string::npos);
    }
    // Live, the whole line is shown: 510 x, the character and y wrap over 7 rows.
    panes_reset();
    werase(out_win);
    wmove(out_win, 0, 0);
    out(std::string(510, 'x') + "\xc3\xa9y\n");
    EXPECT_EQ(row_cells(out_win, 6), std::string(30, 'x') + "éy");
}

// A double-width character that does not fit in the last column goes to the
// next row whole; the rows and columns after it stay where they belong.
TEST_F(PaneText, WideCharactersWrapWhole) {
    out(std::string(79, 'x') + "\xe6\x97\xa5"
                               "ab\nnext\n");
    EXPECT_EQ(row_cells(out_win, 0), std::string(79, 'x'));
    EXPECT_EQ(row_cells(out_win, 1), "日ab");
    EXPECT_EQ(cell_char(out_win, 1, 2), L'a');
    EXPECT_EQ(row_cells(out_win, 2), "next");
    scrl_redraw_out();
    EXPECT_EQ(row_cells(out_win, 1), "日ab");
    EXPECT_EQ(row_cells(out_win, 2), "next");
}

TEST_F(PaneText, TabStopsCountColumnsOfWideCharactersAndEndAtTheRow) {
    out("\xe6\x97\xa5\t|\n");
    EXPECT_EQ(cell_char(out_win, 0, 8), L'|');
    out(std::string(76, 'x') + "\t|\n");
    EXPECT_EQ(row_cells(out_win, 1), std::string(76, 'x'));
    EXPECT_EQ(row_cells(out_win, 2), "|");
}

TEST_F(PaneText, HeldDrawingShowsACharacterCutAcrossReceives) {
    panes_hold();
    out("A\xc3");
    out("\xa9"
        "B\n");
    panes_flush();
    EXPECT_EQ(row_cells(out_win, 0), "AéB");
}

// In a locale that is not UTF-8 the terminal cannot show these characters.
TEST_F(PaneText, CharactersTheLocaleCannotShowAppearAsQuestionMarks) {
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    out("Gr\xc3\xbc\xc3\x9f"
        "e \xe6\x97\xa5!\n");
    EXPECT_EQ(cell_char(out_win, 0, 2), L'?');
    EXPECT_EQ(cell_char(out_win, 0, 3), L'?');
    EXPECT_EQ(cell_char(out_win, 0, 6), L'?');
    EXPECT_EQ(cell_char(out_win, 0, 7), L'!');
    // The stored line still holds the characters.
    EXPECT_EQ(newest_out_line().len, 12);
}

TEST_F(PaneText, MonitorPaneTakesTheSameText) {
    mon_visible = 1;
    append_mon("\xfc\t\xc2\x9b", 5, pair_attr(PAIR_GREEN));
    append_mon("\n", 1, pair_attr(PAIR_GREEN));
    EXPECT_EQ(line_text(newest_line(pane_id::monitor)), "\xc3\xbc\t?");
}
