// The Monitor Options and Port Selection dialogs.
#pragma once

#include <curses.h>

// Opens Monitor Options; returns when the dialogs close.
void monitor_options();

inline constexpr int MON_OPTION_LINES = 8;
inline constexpr int MON_OPTIONS_ROWS = 13;
inline constexpr int MON_OPTIONS_COLS = 46;
inline constexpr int PORT_SELECT_COLS = 54;

// What a key did in one of the two dialogs.
enum class monitor_action {
    stay,          // draw again and read the next key
    trace_changed, // a value of the trace options command flipped: send it, then stay
    close,         // back to the main loop
    other_dialog,  // Tab: switch to the other dialog
    pane_toggled,  // Show Monitor Pane flipped: rebuild the layout and close
};

// The ports that Port Selection lists: the ports seen on this connection, or
// ports 1 to 8 when none has been seen.
struct port_list {
    int port[32];
    int count;
    bool defaults; // no port seen: the default list, with the hint above it
};

// The key handlers change the settings and the selection and say what
// follows; they never write to the node themselves.

// Handles one key of Monitor Options over the selected line (0 to 5).
[[nodiscard]] monitor_action monitor_options_key(int& line, int key);
void draw_monitor_options(WINDOW* win, int line);

[[nodiscard]] port_list build_port_list();
// Rows of the Port Selection window before it is cut to the screen.
[[nodiscard]] int port_selection_rows(const port_list& list);
// Handles one key of Port Selection over the selected entry.
[[nodiscard]] monitor_action port_selection_key(const port_list& list, int& selected, int key);
// The first entry shown when only room entries fit, so that the selected one shows.
[[nodiscard]] int port_view_start(int count, int selected, int room);
void draw_port_selection(WINDOW* win, const port_list& list, int selected);
