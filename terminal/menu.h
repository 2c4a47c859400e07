// The Ctrl+A menu, the host picker, the help window and Quit.
#pragma once

#include <cstddef>
#include <curses.h>

// Opens the Ctrl+A menu, reads one key and carries out its command; 1 to 9
// and 0 send macros 1 to 10.
void open_menu();

// The commands of the Ctrl+A menu.
enum class menu_command {
    none,
    connect,
    disconnect,
    host_editor,
    monitor,
    toggle_log,
    search,
    help,
    quit,
    send_file, // the "Send file:" prompt
    compose,   // a draft in the editor
    macros,    // the Macros editor
};

// The command that a key chooses in the menu (letters in either case); none for every other key.
[[nodiscard]] menu_command menu_command_for_key(int key);
// Carries out a command of the menu.
void run_menu_command(menu_command command);

// Connect: nothing without hosts, host 0 at once with one, else the host picker.
void menu_connect();
// Disconnect: closes an open connection, or gives up a connect that waits, and says so.
void menu_disconnect();
// Toggle Log: closes an open session log, or opens one for the connected host.
void toggle_log();
// Esc, or Disconnect, while a connect waits for the node: gives it up (a
// reconnect try's too) and says so; whether one waited.
bool cancel_connect();
// Shows the help window until a key is pressed.
void show_help();
// Quit: disconnects, closes the log, restores the terminal and ends with status 0.
[[noreturn]] void menu_quit();

// The host picker: rows and width on a screen of screen_cols columns.
[[nodiscard]] int picker_rows();
[[nodiscard]] int picker_width(int screen_cols);
// The picker's line for host j, "j - name (host:port)"; returns its length.
int format_picker_line(char* buf, size_t size, int j);
// The host index that a key picks, or -1 when it names no host.
[[nodiscard]] int picker_choice(int key);

// The windows' contents (each does nothing without a window).
void draw_menu(WINDOW* win);
void draw_picker(WINDOW* win);
void draw_help(WINDOW* win);
