// Screen layout and drawing: the six windows, colour pairs, separators, the
// status line, the input area and dialog frames.
#pragma once

#include <cstddef>
#include <ctime>
#include <curses.h>

#include "colours.h"
#include "windows.h"

inline constexpr int INPUT_ROWS = 4;

// Where each window stands for a terminal of `lines` rows; sep_row and
// mon_rows are -1 and 0 with the monitor pane hidden.
struct layout {
    int h;        // rows shared by the two panes
    int mon_top;  // first row of the monitor pane
    int mon_rows; // rows of the monitor pane
    int sep_row;  // row of the " Output " separator, or -1
    int out_top;  // first row of the output pane
    int out_rows; // rows of the output pane
    int sep2_row; // row of the " Input " separator
    int input_top;
};
[[nodiscard]] layout compute_layout(int lines, bool mon_shown);

void init_colors();
void create_windows();
void fill_sep(WINDOW* win, const char* title);
void draw_box(WINDOW* win);
void draw_status();
void draw_input();
void force_repaint();
// Rebuilds the screen for the terminal's current size.
void rebuild_screen();
// Draws what the features marked (redraw.h) and clears the marks; returns
// whether it drew anything. The input area goes last, as it places the cursor.
bool screen_draw_marked();

// The title of the separator above the output pane: it says when the pane is scrolled back.
[[nodiscard]] const char* output_title();

// Formats the status line text for the moment `now`: connected_to is the
// name of the connected host, or nullptr when there is no connection, and
// connected_since the wall-clock time of that connect; idle is what the line
// says in place of the host while there is no connection.
int format_status(char* buf, size_t size, time_t now, const char* connected_to,
                  time_t connected_since, bool mon_shown, bool log_on,
                  const char* idle = "Not connected");
// Formats the status line text while the session log `file` is being viewed.
int format_view_status(char* buf, size_t size, const char* file, bool mon_shown);
// Puts `notes` (" | 2 new | Sending NAME: 45 of 120 lines") into the status
// line `line` before its menu hint. When the line would then be wider than
// `width`, the notes go right after the program's name instead, so that what
// the user should see at once is not the part cut off at the right edge.
void status_add_notes(char* line, size_t size, const char* notes, int width);
