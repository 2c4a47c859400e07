// What the menu and the dialogs draw into their windows, cell by cell, on a
// curses screen of a fixed size.
#include "../support/curses_pty.h"
#include "../support/terminal_state.h"
#include "client.h"
#include "connection.h"
#include "dialog.h"
#include "host_editor.h"
#include "host_table.h"
#include "menu.h"
#include "monitor_dialogs.h"
#include "ports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The text of len cells from row, col, as UTF-8.
std::string cells(WINDOW* win, int row, int col, int len) {
    // wctomb encodes by the current locale, so the expected strings match only while that locale
    // is a UTF-8 one.
    std::string s;
    for (int x = col; x < col + len; x++) {
        wchar_t c = cell_char(win, row, x);
        // An empty cell reads as a blank, so the expected strings can spell out gaps as spaces.
        if (c == 0) c = L' ';
        char mb[8];
        const int n = wctomb(mb, c);
        // wctomb returns -1 for a character the locale can't encode. Such a cell adds nothing, and
        // the result is then shorter than len cells.
        if (n > 0) s.append(mb, static_cast<size_t>(n));
    }
    return s;
}

// Holds one curses screen and one dialog window per test. A test sets the program's state, calls
// open(), draws into win and reads the cells back. A test that needs another screen size calls
// resizeterm before open().
class DialogDrawing : public terminal_state_test {
  protected:
    void SetUp() override {
        terminal_state_test::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test draws without a
        // terminal. TearDown still runs.
        ASSERT_TRUE(pty.ok());
    }
    void TearDown() override {
        // The window goes first, while the screen it belongs to still exists: pty is a member and
        // is destroyed only after TearDown.
        close_dialog(win);
        terminal_state_test::TearDown();
    }
    // A dialog window of rows x cols placed on this screen as the program places it.
    void open(int rows, int cols) {
        // LINES and COLS are read at each call, so a resizeterm before open() decides where the
        // dialog lands and how far it is cut.
        win = open_dialog(place_dialog(rows, cols, LINES, COLS));
        ASSERT_NE(win, nullptr);
    }
    // Takes the size from the window itself, not from what the test asked for, so it also holds
    // for a dialog that was cut to the screen. Of the top and bottom rows only the corners are
    // compared, because a title may interrupt the line.
    void expect_frame() {
        const int rows = getmaxy(win), cols = getmaxx(win);
        EXPECT_EQ(cells(win, 0, 0, 1), "┌");
        EXPECT_EQ(cells(win, 0, cols - 1, 1), "┐");
        EXPECT_EQ(cells(win, rows - 1, 0, 1), "└");
        EXPECT_EQ(cells(win, rows - 1, cols - 1, 1), "┘");
        for (int r = 1; r < rows - 1; r++) {
            EXPECT_EQ(cells(win, r, 0, 1), "│") << r;
            EXPECT_EQ(cells(win, r, cols - 1, 1), "│") << r;
        }
    }
    // Constructed with the fixture, so the 24 x 80 screen is there before SetUp runs.
    curses_pty pty{24, 80};
    WINDOW* win = nullptr;
};

// One expected text and the window cell where it starts. Row and column count from the window's
// corner, frame included.
struct text_case {
    int row;
    int col;
    const char* text;
};

TEST_F(DialogDrawing, MenuTextAtItsPlaces) {
    open(17, 40);
    int y, x;
    getbegyx(win, y, x);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(x, 20);
    draw_menu(win);
    expect_frame();
    const text_case cases[] = {
        {0, 12, "─ Dorlink Menu ─"},
        {2, 3, " C - Connect "},
        {3, 4, "D - Disconnect"},
        {4, 4, "O - Config / Host Editor"},
        {5, 4, "M - Monitor Options"},
        {6, 4, "L - Toggle Log"},
        {7, 4, "S - Search"},
        {8, 4, "U - Send Text File"},
        {9, 4, "E - Write in Editor"},
        {10, 4, "K - Macros"},
        {11, 4, "1..9, 0 - Send Macro 1..10"},
        {12, 4, "H - Help"},
        {13, 4, "Q - Quit"},
        {15, 4, "Esc = close"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cells(win, c.row, c.col, static_cast<int>(strlen(c.text)) - (c.row == 0 ? 4 : 0)),
                  c.text);
    }
    EXPECT_EQ(row_text(win, 1), "│                                      │");
}

TEST_F(DialogDrawing, HelpTextAtItsPlaces) {
    open(24, 56);
    draw_help(win);
    expect_frame();
    EXPECT_EQ(cells(win, 0, 24, 6), " Help ");
    const text_case cases[] = {
        {2, 3, "Ctrl+A or F10    Open menu"},
        {5, 3, "Ctrl+A  O        Config / host editor"},
        {6, 3, "Ctrl+A  M        Monitor options, Show Times"},
        {8, 3, "Ctrl+A  S        Search (Tab: monitor)"},
        {9, 3, "Ctrl+A  U        Send text file (Esc stops)"},
        {10, 3, "Ctrl+A  E        Write in editor, then send"},
        {11, 3, "Ctrl+A  K        Macros editor"},
        {12, 3, "Ctrl+A  1..9, 0  Macro 1..10 (F2..F9: 2..9)"},
        {14, 3, "Ctrl+A  Q        Quit"},
        {15, 3, "Enter            Send line to server"},
        {18, 3, "Home / End       Scroll monitor window"},
        {19, 3, "Backspace        Delete char"},
        {20, 3, "n / N            Older / newer match"},
        {22, 3, "Press any key to close"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cells(win, c.row, c.col, static_cast<int>(strlen(c.text))), c.text);
    }
    EXPECT_EQ(row_text(win, 21), "│                                                      │");
}

// The hosts cover a name with a numeric port, an empty name, and an address that itself contains
// colons next to a port given as a word.
TEST_F(DialogDrawing, PickerWithThreeHosts) {
    set_host(0, "a.example", "23", "", "", "Alpha");
    set_host(1, "b.example", "8011", "", "", "");
    set_host(2, "::1", "telnet", "", "", "Local");
    num_hosts = 3;
    const int width = picker_width(COLS);
    // The key line is the widest text with 25 cells. Two blanks and a frame cell on each side make
    // 31.
    EXPECT_EQ(width, 31);
    open(picker_rows(), width);
    draw_picker(win);
    expect_frame();
    // Three hosts on rows 2 to 4, a blank row, the key line on row 6, and the frame on rows 0 and
    // 7 with a blank row under the title.
    EXPECT_EQ(getmaxy(win), 8);
    EXPECT_EQ(cells(win, 0, (31 - 14) / 2, 13), " Select Host ");
    EXPECT_EQ(row_text(win, 2), "│  0 - Alpha (a.example:23)   │");
    // An empty name leaves its place empty, hence the two blanks before the bracket.
    EXPECT_EQ(row_text(win, 3), "│  1 -  (b.example:8011)      │");
    EXPECT_EQ(row_text(win, 4), "│  2 - Local (::1:telnet)     │");
    EXPECT_EQ(row_text(win, 5), "│                             │");
    EXPECT_EQ(row_text(win, 6), "│  0-2 = pick   Esc = cancel  │");
}

TEST_F(DialogDrawing, PickerOnANarrowScreenIsCutBeforeItsFrame) {
    // Must come before picker_width(COLS) and open(), which both depend on the new width.
    resizeterm(24, 30);
    set_host(0, "a", "23", "", "", "A");
    // Uncut, this entry would need 40 cells of text, more than the whole screen has.
    set_host(1, std::string(29, 'h').c_str(), "23", "", "", "N");
    num_hosts = 2;
    open(picker_rows(), picker_width(COLS));
    EXPECT_EQ(getmaxx(win), 30);
    draw_picker(win);
    expect_frame();
    // Ten cells up to the bracket, 19 of the 29 letters, then the frame in column 29. A cut entry
    // uses up the blanks that otherwise stand before the frame, but never the frame cell.
    EXPECT_EQ(row_text(win, 3), "│  1 - N (" + std::string(19, 'h') + "│");
    EXPECT_EQ(cells(win, 0, 8, 13), " Select Host ");
}

TEST_F(DialogDrawing, HelpOnATinyScreenIsCutWithItsFrame) {
    resizeterm(10, 40);
    // Asks for more than the screen has. The placement reduces both sizes to the screen, and the
    // next two checks depend on that.
    open(19, 52);
    EXPECT_EQ(getmaxy(win), 10);
    EXPECT_EQ(getmaxx(win), 40);
    draw_help(win);
    expect_frame();
    // This line has 26 cells and fits whole, so only lines that reach the frame lose text.
    EXPECT_EQ(cells(win, 2, 3, 26), "Ctrl+A or F10    Open menu");
    // Long lines stop before the right frame.
    EXPECT_EQ(cells(win, 5, 3, 36), "Ctrl+A  O        Config / host edito");
}

TEST_F(DialogDrawing, HostEditorLayout) {
    set_host(0, "node.example", "23", "q4abc", "hello", "Home node");
    num_hosts = 1;
    // Value initialisation clears the state before host_editor_begin fills it in. Drawing takes
    // its field values and cursor from this state.
    host_editor_state st{};
    host_editor_begin(st);
    open(EDITOR_ROWS, EDITOR_COLS);
    draw_host_editor(win, st);
    expect_frame();
    EXPECT_EQ(cells(win, 0, 25, 14), " Config Hosts ");
    const char header[] = "Host 1 of 1   PgUp/PgDn=switch  Ctrl+N=new  Ctrl+D=delete";
    // One cell more than the header is read, to show that a blank follows it and no remains of a
    // longer text.
    EXPECT_EQ(cells(win, 2, 2, static_cast<int>(strlen(header)) + 1), std::string(header) + " ");
    // Labels fill columns 2 to 8 and the values start at column 9. The password appears as five
    // asterisks for its five letters.
    const text_case cases[] = {
        {4, 2, "Host:  node.example"},
        {6, 2, "Port:  23"},
        {8, 2, "User:  q4abc"},
        {10, 2, "Pass:  *****"},
        {12, 2, "Name:  Home node"},
        {14, 2, "Tab / Up / Down = move between fields"},
        {15, 2, "Enter/F1 = save   Esc = close unsaved (edits last till quit)"},
        {16, 2, "Backspace = delete char"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cells(win, c.row, c.col, static_cast<int>(strlen(c.text))), c.text);
    }
    // The current field is reversed over its 52 columns, the others not.
    EXPECT_TRUE(cell_reversed(win, 4, 9));
    // 9 + 52 - 1 = 60 is the last column of the field.
    EXPECT_TRUE(cell_reversed(win, 4, 60));
    EXPECT_FALSE(cell_reversed(win, 4, 61));
    EXPECT_FALSE(cell_reversed(win, 6, 9));
    int y, x;
    getyx(win, y, x);
    EXPECT_EQ(y, 4);
    // The value has 12 characters, so the cursor stands in the cell right after it, column 21.
    EXPECT_EQ(x, 9 + 12);
}

TEST_F(DialogDrawing, PasswordIsMaskedAndTheCursorStandsBehindIt) {
    set_host(0, "node", "23", "u", "hello", "n");
    num_hosts = 1;
    host_editor_state st{};
    host_editor_begin(st);
    // 9 is Tab. Three of them go from Host over Port and User to Pass.
    for (int i = 0; i < 3; i++) (void)host_editor_key(st, 9);
    open(EDITOR_ROWS, EDITOR_COLS);
    draw_host_editor(win, st);
    // Searches the whole row, so the plain password may not show up outside the field either.
    EXPECT_EQ(row_text(win, 10).find("hello"), std::string::npos);
    // The sixth cell must be blank: the mask ends with the password and the cursor goes there, at
    // 9 + 5 = 14.
    EXPECT_EQ(cells(win, 10, 9, 6), "***** ");
    EXPECT_TRUE(cell_reversed(win, 10, 9));
    int y, x;
    getyx(win, y, x);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(x, 14);
}

TEST_F(DialogDrawing, LongValuesScrollWithinTheField) {
    std::string host;
    // A repeating alphabet makes a view that is shifted by a few columns differ from the expected
    // one, which a single repeated letter would not.
    for (int i = 0; i < 98; i++) host += static_cast<char>('a' + i % 26);
    set_host(0, host.c_str(), "23", "", "", "");
    num_hosts = 1;
    host_editor_state st{};
    host_editor_begin(st);
    open(EDITOR_ROWS, EDITOR_COLS);
    draw_host_editor(win, st);
    // Current: the view ends at the text's end, the cursor just behind it, inside the frame.
    EXPECT_EQ(cells(win, 4, 8, 1), "<");
    // The field shows 52 of 98 characters, so the view starts at 98 - 52 = 46. The mark in column
    // 8 tells that text lies to the left.
    EXPECT_EQ(cells(win, 4, 9, 52), host.substr(46));
    EXPECT_EQ(cells(win, 4, 63, 1), "│");
    int y, x;
    getyx(win, y, x);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(x, 61);
    // Not current: the view shows the start and marks that it goes on.
    (void)host_editor_key(st, 9);
    draw_host_editor(win, st);
    // Drawn again into the same window, so the left mark from the first drawing has to be
    // overwritten with a blank.
    EXPECT_EQ(cells(win, 4, 8, 1), " ");
    EXPECT_EQ(cells(win, 4, 9, 52), host.substr(0, 52));
    // Column 61 serves both states: the cursor stands there while the field is current, the right
    // mark when it isn't.
    EXPECT_EQ(cells(win, 4, 61, 1), ">");
    EXPECT_EQ(cells(win, 4, 63, 1), "│");
    // The long value must not wrap into the blank row below the field.
    EXPECT_EQ(row_text(win, 5), "│                                                              │");
}

// A field shows its characters, one cell each or two for a wide one, and the
// cursor stands behind the last column, not behind the last byte.
TEST_F(DialogDrawing, FieldsShowCharactersBeyondAsciiByTheirColumns) {
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it. Joined, the escape would swallow the letter.
    set_host(0, "node", "23", "N0CALL", "p\xc3\xa4ss",
             "Gr\xc3\xbc\xc3\x9f"
             "e \xe6\x97\xa5!");
    num_hosts = 1;
    host_editor_state st{};
    host_editor_begin(st);
    (void)host_editor_key(st, KEY_UP); // Name
    open(EDITOR_ROWS, EDITOR_COLS);
    draw_host_editor(win, st);
    EXPECT_EQ(cells(win, 12, 9, 6), "Grüße ");
    // The wide character covers columns 15 and 16, so the next one is found at 17. Columns: six up
    // to the blank, two for the wide one, one for the last, nine in all.
    EXPECT_EQ(cell_char(win, 12, 15), L'\u65e5');
    EXPECT_EQ(cell_char(win, 12, 17), L'!');
    EXPECT_TRUE(cell_reversed(win, 12, 60));
    EXPECT_EQ(cells(win, 12, 61, 3), "  │");
    int y, x;
    getyx(win, y, x);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(x, 9 + 9); // nine columns, thirteen bytes
    // The password: one asterisk per character.
    (void)host_editor_key(st, KEY_UP);
    draw_host_editor(win, st);
    // Four characters in five bytes: counting bytes would show a fifth asterisk where the blank is
    // expected.
    EXPECT_EQ(cells(win, 10, 9, 5), "**** ");
    getyx(win, y, x);
    EXPECT_EQ(x, 9 + 4);
}

TEST_F(DialogDrawing, RefusedDeleteOfTheConnectedHostSaysWhy) {
    set_host(0, "a", "23", "", "", "A");
    set_host(1, "b", "23", "", "", "B");
    num_hosts = 2;
    // The second host is the connected one, and the editor is expected to open on it, since the
    // delete key comes first and is refused for that host.
    current_host = 1;
    connected = 1;
    host_editor_state st{};
    host_editor_begin(st);
    (void)host_editor_key(st, 4); // Ctrl+D
    open(EDITOR_ROWS, EDITOR_COLS);
    draw_host_editor(win, st);
    // Reads exactly the 48 cells of the message, on the row that is otherwise blank between the
    // fields and the key help.
    EXPECT_EQ(cells(win, 13, 2, 48), "Connected to this host: disconnect to delete it.");
    (void)host_editor_key(st, KEY_LEFT);
    // The message lasts until the next key. The redraw must blank its whole row, not just stop
    // writing the text.
    draw_host_editor(win, st);
    EXPECT_EQ(row_text(win, 13),
              "│                                                              │");
    // Put back before TearDown runs. The checks above don't end the test when they fail, so this
    // line is still reached after one.
    connected = 0;
}

TEST_F(DialogDrawing, MonitorOptionsLines) {
    mon_nodes = 2; // as read from a settings file
    open(MON_OPTIONS_ROWS, MON_OPTIONS_COLS);
    draw_monitor_options(win, 3);
    expect_frame();
    EXPECT_EQ(cells(win, 0, 14, 17), " Monitor Options ");
    const text_case cases[] = {
        {2, 3, "[X] Monitor TX"},
        {3, 3, "[X] Monitor Supervisor"},
        {4, 3, "[X] Monitor Nodes"},
        {5, 3, "[X] Monitor UI Only"},
        {6, 3, "[X] Enable Colour"},
        {7, 3, "[X] Show Monitor Pane"},
        {8, 3, "[ ] Auto Reconnect"},
        {9, 3, "[ ] Show Times"},
        {10, 3, "Up/Down=move  Space=toggle"},
        {11, 3, "Tab=Port Select  Esc/Q=close"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cells(win, c.row, c.col, static_cast<int>(strlen(c.text))), c.text);
    }
    EXPECT_TRUE(cell_reversed(win, 5, 3));
    EXPECT_FALSE(cell_reversed(win, 4, 3));
    mon_tx = 0;
    draw_monitor_options(win, 0);
    EXPECT_EQ(cells(win, 2, 3, 14), "[ ] Monitor TX");
    EXPECT_TRUE(cell_reversed(win, 2, 3));
}

TEST_F(DialogDrawing, PortSelectionDefaultListBelowTheHint) {
    strcpy(port_names[1], "VHF Packet");
    // Bit n stands for port n + 1: bits 0 and 2 switch on ports 1 and 3. The names are indexed the
    // same way, so port_names[1] belongs to port 2.
    port_mask = 1 | 4;
    const port_list list = build_port_list();
    open(port_selection_rows(list), PORT_SELECT_COLS);
    // Frame, blank row, hint, eight ports, two key lines and frame: 14 rows.
    EXPECT_EQ(getmaxy(win), 14);
    draw_port_selection(win, list, 0);
    expect_frame();
    EXPECT_EQ(cells(win, 0, 19, 16), " Port Selection ");
    EXPECT_EQ(cells(win, 2, 3, 30), "(connect to auto-detect ports)");
    // An entry is 40 cells wide: eight for box and number, 32 for the padded name. A port without
    // a name gets "Port" and its number.
    EXPECT_EQ(cells(win, 3, 3, 40), "[X]  1  Port 1                          ");
    EXPECT_EQ(cells(win, 4, 3, 40), "[ ]  2  VHF Packet                      ");
    EXPECT_EQ(cells(win, 5, 3, 15), "[X]  3  Port 3 ");
    EXPECT_EQ(cells(win, 10, 3, 15), "[ ]  8  Port 8 ");
    EXPECT_EQ(cells(win, 11, 3, 26), "Up/Down=move  Space=toggle");
    EXPECT_EQ(cells(win, 12, 3, 29), "Tab=Monitor Opts  Esc/Q=close");
    EXPECT_TRUE(cell_reversed(win, 3, 3));
    // The bar covers the padding too: 3 + 40 - 1 = 42.
    EXPECT_TRUE(cell_reversed(win, 3, 42));
    EXPECT_FALSE(cell_reversed(win, 4, 3));
}

TEST_F(DialogDrawing, PortSelectionOfSeenPorts) {
    // Bits 0, 2 and 8, thus ports 1, 3 and 9. Without the hint row the list starts on row 2.
    port_seen = 1u | 4u | 256u;
    strcpy(port_names[8], "HF");
    const port_list list = build_port_list();
    open(port_selection_rows(list), PORT_SELECT_COLS);
    EXPECT_EQ(getmaxy(win), 10);
    // The selection is an index into the list, not a port number: index 2 is port 9 on row 4.
    draw_port_selection(win, list, 2);
    expect_frame();
    EXPECT_EQ(cells(win, 2, 3, 9), "[X]  1  P");
    EXPECT_EQ(cells(win, 3, 3, 9), "[X]  3  P");
    EXPECT_EQ(cells(win, 4, 3, 10), "[X]  9  HF");
    EXPECT_TRUE(cell_reversed(win, 4, 3));
    EXPECT_EQ(cells(win, 7, 3, 26), "Up/Down=move  Space=toggle");
    EXPECT_EQ(cells(win, 8, 3, 29), "Tab=Monitor Opts  Esc/Q=close");
}

TEST_F(DialogDrawing, ControlBytesInANodesPortNameStayInsideTheirField) {
    // A name from the port-list frame holds whatever the node sent.
    port_seen = 1u | 2u;
    // A newline that reached curses would clear the rest of the row and move the cursor to the
    // next one. Each has to come out as a single question mark instead.
    strcpy(port_names[0], "Evil\n[Host4]\nHost=x");
    strcpy(port_names[1], "\x01\x02\x1b\x07\x7fZ");
    const port_list list = build_port_list();
    open(port_selection_rows(list), PORT_SELECT_COLS);
    draw_port_selection(win, list, 0);
    expect_frame();
    EXPECT_EQ(cells(win, 2, 3, 27), "[X]  1  Evil?[Host4]?Host=x");
    // Five control bytes, DEL among them, give five marks. With the eight cells before the name
    // the entry ends at column 16.
    EXPECT_EQ(cells(win, 3, 3, 14), "[X]  2  ?????Z");
    // Nothing was drawn on the rows below, left of the frame or past the right end.
    EXPECT_EQ(cells(win, 3, 17, 10), std::string(10, ' '));
    EXPECT_EQ(cells(win, 4, 1, 20), std::string(20, ' '));
}

TEST_F(DialogDrawing, ANodesPortNamesShowTheirCharactersAndNothingThatCouldHarm) {
    // UTF-8 as its characters, other high bytes as Latin-1, and C1 controls,
    // bidirectional overrides and zero-width characters as one '?' each.
    port_seen = 1u | 2u | 4u | 8u;
    strcpy(port_names[0], "Gr\xC3\xBC\xC3\x9F"
                          "e \xE2\x82\xAC");
    strcpy(port_names[1], "caf\xE9 \x9B"
                          "2J");
    // Each of the three-byte sequences becomes one mark, not three, so the name takes ten cells.
    strcpy(port_names[2], "\xE2\x80\xAE"
                          "lieve\xE2\x80\xAC"
                          "x\xE2\x80\x8By");
    strcpy(port_names[3], "\xC2\x9D"
                          "0;t\x07"
                          "2");
    const port_list list = build_port_list();
    open(port_selection_rows(list), PORT_SELECT_COLS);
    draw_port_selection(win, list, 1);
    expect_frame();
    // Each entry: its text in `columns` cells, then blanks to the 40th.
    const struct {
        int row;
        const char* text;
        int columns;
    } entries[] = {
        {2, "[X]  1  Grüße €", 15},
        {3, "[X]  2  café ?2J", 16},
        {4, "[X]  3  ?lieve?x?y", 18},
        {5, "[X]  4  ?0;t?2", 14},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(cells(win, e.row, 3, e.columns), e.text);
        // Padding must follow the columns shown. Counted in bytes, the names with longer sequences
        // would get too few blanks.
        EXPECT_EQ(cells(win, e.row, 3 + e.columns, 40 - e.columns),
                  std::string(static_cast<size_t>(40 - e.columns), ' '));
    }
    // The selected entry is reversed up to the end of its padded name.
    EXPECT_TRUE(cell_reversed(win, 3, 11));
    EXPECT_TRUE(cell_reversed(win, 3, 42));
    EXPECT_FALSE(cell_reversed(win, 3, 43));
    EXPECT_FALSE(cell_reversed(win, 2, 11));
}

TEST_F(DialogDrawing, WideCharactersInAPortNameStayInsideTheFrame) {
    port_seen = 1u;
    // Ten characters of two columns each (30 bytes): 20 columns, padded to 32.
    std::string name;
    // Three bytes and two columns each, so counts of bytes, characters and columns all differ: 30,
    // 10 and 20.
    for (int i = 0; i < 10; i++) name += "\xE6\x97\xA5";
    strcpy(port_names[0], name.c_str());
    const port_list list = build_port_list();
    open(port_selection_rows(list), PORT_SELECT_COLS);
    draw_port_selection(win, list, 0);
    expect_frame();
    // The name starts at column 11 and ends at 30, which leaves 32 - 20 = 12 blanks up to column
    // 42. Padding by characters would add 22 and run on towards the frame.
    EXPECT_EQ(cells(win, 2, 31, 12), std::string(12, ' ')) << "padding after 20 columns";
}

TEST_F(DialogDrawing, ThirtyTwoPortsScrollOnAScreenTooLow) {
    // All 32 ports would need 37 rows with frame, blank row and key lines. The screen has 24, so
    // the window fills its height and the list gets rows 2 to 20, 19 entries.
    port_seen = 0xffffffffu;
    const port_list list = build_port_list();
    open(port_selection_rows(list), PORT_SELECT_COLS);
    int y, x;
    getbegyx(win, y, x);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(getmaxy(win), 24);
    draw_port_selection(win, list, 0);
    expect_frame();
    EXPECT_EQ(cells(win, 2, 3, 10), "[X]  1  Po");
    EXPECT_EQ(cells(win, 20, 3, 10), "[ ] 19  Po"); // ports 1 to 16 are on
    EXPECT_EQ(cells(win, 21, 3, 26), "Up/Down=move  Space=toggle");
    EXPECT_EQ(cells(win, 22, 3, 29), "Tab=Monitor Opts  Esc/Q=close");
    draw_port_selection(win, list, 31);
    // With the last port selected the list ends at 32 and starts at 32 - 19 + 1 = 14. The key
    // lines keep their rows.
    EXPECT_EQ(cells(win, 2, 3, 10), "[X] 14  Po");
    EXPECT_EQ(cells(win, 20, 3, 10), "[ ] 32  Po");
    EXPECT_TRUE(cell_reversed(win, 20, 3));
}

} // namespace
