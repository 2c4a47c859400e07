// Screen layout and drawing (placeholder until the layout lands).
#include "screen.h"

WINDOW* status_win;
WINDOW* mon_win;
WINDOW* sep_win;
WINDOW* out_win;
WINDOW* sep2_win;
WINDOW* input_win;

layout compute_layout(int, bool) { return {}; }
void init_colors() {}
void create_windows() {}
void fill_sep(WINDOW*, const char*) {}
void draw_box(WINDOW* win) {
    if (win) box(win, 0, 0);
}
void draw_status() {}
void draw_input() {}
void force_repaint() {}
int format_status(char* buf, size_t size, time_t) {
    if (size) buf[0] = '\0';
    return 0;
}
