// The Ctrl+A menu, the host picker, the help window and Quit.
#include "menu.h"

#include "auto_reconnect.h"
#include "client.h"
#include "colours.h"
#include "compose.h"
#include "connection.h"
#include "dialog.h"
#include "file_prompt.h"
#include "host_editor.h"
#include "log_view.h"
#include "macros.h"
#include "monitor_dialogs.h"
#include "panes.h"
#include "screen.h"
#include "search_mode.h"
#include "session_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Runs the menu, host picker and help as windows that close on one key, and turns that key into an
// action. one_key_window hands a draw function to run_dialog and returns the closing key;
// open_menu maps it to a command and run_menu_command carries it out, while menu_connect maps it
// to a host index. The picker's size, lines and accepted digits all follow from num_hosts and
// hosts, so its layout functions must change together.
struct text_at {
    int row;
    int col;
    const char* text;
};

constexpr int MENU_ROWS = 17;
constexpr int MENU_COLS = 40;
constexpr text_at MENU_TEXT[] = {
    {2, 4, "C - Connect"},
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

constexpr int HELP_ROWS = 24;
constexpr int HELP_COLS = 56;
constexpr text_at HELP_TEXT[] = {
    {2, 3, "Ctrl+A or F10    Open menu"},
    {3, 3, "Ctrl+A  C        Connect"},
    {4, 3, "Ctrl+A  D        Disconnect"},
    {5, 3, "Ctrl+A  O        Config / host editor"},
    {6, 3, "Ctrl+A  M        Monitor options, Show Times"},
    {7, 3, "Ctrl+A  L        Toggle log"},
    {8, 3, "Ctrl+A  S        Search (Tab: monitor)"},
    {9, 3, "Ctrl+A  U        Send text file (Esc stops)"},
    {10, 3, "Ctrl+A  E        Write in editor, then send"},
    {11, 3, "Ctrl+A  K        Macros editor"},
    {12, 3, "Ctrl+A  1..9, 0  Macro 1..10 (F2..F9: 2..9)"},
    {13, 3, "Ctrl+A  H        This help"},
    {14, 3, "Ctrl+A  Q        Quit"},
    {15, 3, "Enter            Send line to server"},
    {16, 3, "Up / Down        Input history"},
    {17, 3, "PgUp / PgDn      Scroll output window"},
    {18, 3, "Home / End       Scroll monitor window"},
    {19, 3, "Backspace        Delete char"},
    {20, 3, "n / N            Older / newer match"},
    {22, 3, "Press any key to close"},
};

constexpr char VIEWING_REFUSAL[] = "Not while viewing a log: no connection, nothing written.\n";

constexpr char PICKER_TITLE[] = " Select Host ";
constexpr int PICKER_LINE_BYTES = 256; // "3 - " + 49 + " (" + 99 + ":" + 9 + ")" fits

int format_picker_prompt(char* buf, size_t size) {
    return snprintf(buf, size, "0-%d = pick   Esc = cancel", num_hosts - 1);
}

// Draws the half-open range from begin up to but not including end, so the tables need no end
// marker.
void draw_text(WINDOW* win, const text_at* begin, const text_at* end) {
    for (const text_at* t = begin; t != end; ++t) put_text(win, t->row, t->col, t->text);
}

// A window that any key closes: the menu, the host picker and the help.
struct one_key {
    // Travels through run_dialog as an untyped state pointer, which draw_one_key casts back.
    void (*draw)(WINDOW*);
};

void draw_one_key(WINDOW* win, const void* state) {
    static_cast<const one_key*>(state)->draw(win);
}

bool any_key_closes(void*, int) {
    return true;
}

// Shows a window of the given size and drawing and returns the one key that
// closes it (ERR when none can be read).
int one_key_window(int rows, int cols, void (*draw)(WINDOW*)) {
    // Lives on this stack frame, which is enough because run_dialog has returned before it goes
    // away.
    one_key st{draw};
    return run_dialog({rows, cols, draw_one_key, any_key_closes, &st});
}

} // namespace

menu_command menu_command_for_key(int key) {
    switch (key) {
    case 'C':
    case 'c': return menu_command::connect;
    case 'D':
    case 'd': return menu_command::disconnect;
    case 'O':
    case 'o': return menu_command::host_editor;
    case 'M':
    case 'm': return menu_command::monitor;
    case 'L':
    case 'l': return menu_command::toggle_log;
    case 'S':
    case 's': return menu_command::search;
    case 'H':
    case 'h': return menu_command::help;
    case 'Q':
    case 'q': return menu_command::quit;
    case 'U':
    case 'u': return menu_command::send_file;
    case 'E':
    case 'e': return menu_command::compose;
    case 'K':
    case 'k': return menu_command::macros;
    default: return menu_command::none;
    }
}

void draw_menu(WINDOW* win) {
    if (!win) return;
    werase(win);
    draw_text(win, std::begin(MENU_TEXT), std::end(MENU_TEXT));
    draw_box(win);
    // The title comes after the frame so that it overwrites the top border. Column 13 centres its
    // 14 characters in 40 columns and depends on MENU_COLS.
    put_text(win, 0, 13, " Dorlink Menu ");
}

void draw_help(WINDOW* win) {
    if (!win) return;
    werase(win);
    draw_text(win, std::begin(HELP_TEXT), std::end(HELP_TEXT));
    draw_box(win);
    put_text(win, 0, 24, " Help ");
}

int picker_rows() {
    // Two rows above the hosts, then a blank row, the prompt and the bottom border. Three hosts
    // take 8 rows: hosts on 2 to 4, prompt on 6, border on 7.
    return num_hosts + 5;
}

// Returns the length actually held in buf, which picker_width relies on for measuring. An index
// outside the host table gives an empty string.
int format_picker_line(char* buf, size_t size, int j) {
    if (size == 0) return 0;
    if (j < 0 || j >= num_hosts) {
        buf[0] = '\0';
        return 0;
    }
    const host_entry& h = hosts[j];
    const int n = snprintf(buf, size, "%d - %s (%s:%s)", j, h.path, h.host, h.port);
    if (n < 0) return 0;
    // snprintf reports the length it wanted, not what it wrote: a 14-character line in a 10-byte
    // buffer counts as 9.
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int picker_width(int screen_cols) {
    char line[PICKER_LINE_BYTES];
    int width = 20;
    for (int j = 0; j < num_hosts; j++)
        width = std::max(width, format_picker_line(line, sizeof line, j) + 6);
    // The 6 is three columns on both sides, matching the text column 3 in draw_picker. With three
    // hosts the prompt has 25 characters and asks for 31 columns, even if the host lines are
    // shorter.
    width = std::max(width, format_picker_prompt(line, sizeof line) + 6);
    return std::min(width, screen_cols);
}

int picker_choice(int key) {
    if (key < '0' || key > '9') return -1;
    const int index = key - '0';
    // With three hosts '2' picks host 2 and '3' gives -1, the same answer as for Esc or ERR.
    return index < num_hosts ? index : -1;
}

void draw_picker(WINDOW* win) {
    if (!win) return;
    werase(win);
    char line[PICKER_LINE_BYTES];
    for (int j = 0; j < num_hosts; j++) {
        format_picker_line(line, sizeof line, j);
        put_text(win, j + 2, 3, line);
    }
    format_picker_prompt(line, sizeof line);
    put_text(win, num_hosts + 3, 3, line);
    // Framing after the lines keeps the border whole when a narrow screen has cut the window.
    draw_box(win);
    put_text(win, 0, (getmaxx(win) - 14) / 2, PICKER_TITLE);
}

void menu_connect() {
    if (num_hosts <= 0) return;
    // A single host leaves nothing to choose, so the picker is skipped.
    if (num_hosts == 1) {
        reconnect_user_stop();
        do_connect(0);
        return;
    }
    // The window is cut to the screen's width as it stands when it is drawn.
    const int key =
        one_key_window(picker_rows(), picker_width(std::numeric_limits<int>::max()), draw_picker);
    const int index = picker_choice(key);
    // Leaving before reconnect_user_stop means that a cancelled picker does not disturb a pending
    // reconnect.
    if (index < 0) return;
    reconnect_user_stop();
    do_connect(index);
}

bool cancel_connect() {
    if (!connect_waiting()) return false;
    reconnect_user_stop(); // a try's connect: "Reconnect cancelled."
    if (connect_cancel()) out_notice("Connect cancelled.\n", pair_attr(PAIR_YELLOW));
    return true;
}

void menu_disconnect() {
    if (cancel_connect()) return;
    // Disconnect also ends a wait for the next reconnect try.
    reconnect_user_stop();
    if (!connected) return;
    tcp_disconnect();
    out_notice("*** Disconnected\n", pair_attr(PAIR_RED));
}

void show_help() {
    // The closing key is dropped, so pressing Q here closes the help and does not quit.
    one_key_window(HELP_ROWS, HELP_COLS, draw_help);
}

void menu_quit() {
    if (connected) tcp_disconnect();
    if (logging) close_log();
    // Gives the terminal back its normal modes before the process ends; exit alone would leave it
    // in curses' state.
    endwin();
    exit(0);
}

void toggle_log() {
    const bool on = connected && current_host >= 0 && current_host < num_hosts;
    log_toggle(on ? &hosts[current_host] : nullptr);
}

void run_menu_command(menu_command command) {
    // A viewed log has no connection, and nothing may be written: no log, no settings.
    if (viewing() && (command == menu_command::connect || command == menu_command::toggle_log ||
                      command == menu_command::host_editor || command == menu_command::macros ||
                      command == menu_command::send_file || command == menu_command::compose)) {
        out_notice(VIEWING_REFUSAL, pair_attr(PAIR_YELLOW));
        return;
    }
    switch (command) {
    case menu_command::none: break;
    case menu_command::connect: menu_connect(); break;
    case menu_command::disconnect: menu_disconnect(); break;
    case menu_command::host_editor: host_editor(); break;
    case menu_command::monitor: monitor_options(); break;
    case menu_command::toggle_log: toggle_log(); break;
    case menu_command::search: search_open_prompt(); break;
    case menu_command::help: show_help(); break;
    case menu_command::quit: menu_quit();
    case menu_command::send_file: file_prompt_open(); break;
    case menu_command::compose: compose_in_editor(); break;
    case menu_command::macros: macros_editor(); break;
    }
}

void open_menu() {
    const int key = one_key_window(MENU_ROWS, MENU_COLS, draw_menu);
    if (const int macro = macro_for_menu_key(key)) {
        if (viewing())
            out_notice(VIEWING_REFUSAL, pair_attr(PAIR_YELLOW));
        else
            send_macro(macro);
        return;
    }
    run_menu_command(menu_command_for_key(key));
}
