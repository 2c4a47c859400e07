// The Ctrl+A menu's keys, the host picker's lines, width and keys, and where dialogs stand.
#include "../support/terminal_state.h"
#include "client.h"
#include "dialog.h"
#include "host_table.h"
#include "menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks how key codes turn into menu commands and host choices, how the host picker builds and
// measures its lines, and how a dialog is placed on the screen. The functions under test return
// values and draw nothing, so no curses window is needed. The picker tests share the global host
// table and num_hosts, which they fill themselves.
TEST(MenuKeys, LettersInEitherCaseOtherKeysNothing) {
    struct Case {
        int key;
        menu_command expect;
    };
    // Keys are ints, not chars. 'C' + 256 must give none, which fails if the code is narrowed to a
    // char before the comparison; curses key codes such as KEY_UP also lie above 255.
    const Case cases[] = {
        {'C', menu_command::connect},     {'c', menu_command::connect},
        {'D', menu_command::disconnect},  {'d', menu_command::disconnect},
        {'O', menu_command::host_editor}, {'o', menu_command::host_editor},
        {'M', menu_command::monitor},     {'m', menu_command::monitor},
        {'L', menu_command::toggle_log},  {'l', menu_command::toggle_log},
        {'S', menu_command::search},      {'s', menu_command::search},
        {'H', menu_command::help},        {'h', menu_command::help},
        {'Q', menu_command::quit},        {'q', menu_command::quit},
        {27, menu_command::none},         {'X', menu_command::none},
        {'0', menu_command::none},        {10, menu_command::none},
        {1, menu_command::none},          {KEY_UP, menu_command::none},
        {KEY_F(1), menu_command::none},   {ERR, menu_command::none},
        {'C' + 256, menu_command::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(menu_command_for_key(c.key), c.expect);
    }
}

using Picker = terminal_state_test;

TEST_F(Picker, LinesNameHostAndPort) {
    set_host(0, "node.example", "23", "", "", "Home");
    set_host(1, "127.0.0.2", "telnet");
    num_hosts = 2;
    char buf[256];
    // The return value is the length of the text: 4 for "0 - ", 4 for the name, 2 for " (", 12 for
    // the host, 3 for ":23" and 1 for ")" make 26.
    EXPECT_EQ(format_picker_line(buf, sizeof buf, 0), 26);
    EXPECT_STREQ(buf, "0 - Home (node.example:23)");
    format_picker_line(buf, sizeof buf, 1);
    EXPECT_STREQ(buf, "1 -  (127.0.0.2:telnet)"); // an empty name leaves two blanks
    // Index 2 equals num_hosts and is past the last host. The line must become empty, not keep the
    // text of the previous call.
    EXPECT_EQ(format_picker_line(buf, sizeof buf, 2), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(Picker, WidthRule) {
    struct Case {
        const char* name;
        int hosts;
        const char* host;
        int cols;
        int expect;
    };
    // "0 - N (" + host + ":23)": 11 characters around the host.
    const std::string h29(29, 'h');
    // The width is the longest line plus 6, at least 31 and at most the screen's columns. A
    // 40-character line gives 46, and 30 on a 30-column screen; the 12-character lines would give
    // 18 and are raised to 31.
    const Case cases[] = {
        {"a 40-character line", 2, h29.c_str(), 80, 46},
        {"short lines, two hosts", 2, "a", 80, 31},
        {"short lines, four hosts", 4, "a", 80, 31},
        {"cut to a narrow terminal", 2, h29.c_str(), 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client_reset_state();
        for (int i = 0; i < c.hosts; i++) set_host(i, "a", "23", "", "", "N");
        // The long host goes into entry 1, not 0, so a width taken from the first line alone would
        // fail.
        set_host(1, c.host, "23", "", "", "N");
        num_hosts = c.hosts;
        char buf[256];
        if (c.host != std::string("a")) {
            // Confirms the 40 characters the expected widths are based on, so a change of the line
            // format is reported here first.
            EXPECT_EQ(format_picker_line(buf, sizeof buf, 1), 40);
        }
        EXPECT_EQ(picker_width(c.cols), c.expect);
        EXPECT_EQ(picker_rows(), c.hosts + 5);
    }
}

TEST_F(Picker, DigitsNamingAHostPickIt) {
    num_hosts = 3;
    struct Case {
        int key;
        int expect;
    };
    // With three hosts only '0' to '2' pick one. '3' is a digit but names no host, and '1' + 256
    // must not be cut down to '1'.
    const Case cases[] = {{'0', 0},  {'1', 1},      {'2', 2},       {'3', -1},
                          {'9', -1}, {27, -1},      {'a', -1},      {KEY_DOWN, -1},
                          {ERR, -1}, {'0' - 1, -1}, {'1' + 256, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(picker_choice(c.key), c.expect);
    }
}

TEST(DialogPlace, CentredNeverOffTheScreenAndCutToIt) {
    struct Case {
        const char* name;
        int rows, cols, lines, screen_cols;
        dialog_place expect;
    };
    // The size is cut to the screen first and the rest is halved, rounding down: 24 - 13 = 11
    // gives top 5. On a 10-line screen, centring 19 rows before the cut would give a negative top;
    // cut to 10 rows, the dialog starts at 0.
    const Case cases[] = {
        {"menu on 80x24", 13, 40, 24, 80, {5, 20, 13, 40}},
        {"help on 80x24", 19, 52, 24, 80, {2, 14, 19, 52}},
        {"odd sizes round down", 11, 46, 25, 81, {7, 17, 11, 46}},
        {"help on 40x10", 19, 52, 10, 40, {0, 0, 10, 40}},
        {"ports on 24 lines", 37, 54, 24, 80, {0, 13, 24, 54}},
        {"exactly the screen", 24, 80, 24, 80, {0, 0, 24, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dialog_place p = place_dialog(c.rows, c.cols, c.lines, c.screen_cols);
        EXPECT_EQ(p.top, c.expect.top);
        EXPECT_EQ(p.left, c.expect.left);
        EXPECT_EQ(p.rows, c.expect.rows);
        EXPECT_EQ(p.cols, c.expect.cols);
    }
}

} // namespace
