// The six curses windows of the main screen.
#include "windows.h"

WINDOW* status_win;
WINDOW* mon_win;
WINDOW* sep_win;
WINDOW* out_win;
WINDOW* sep2_win;
WINDOW* input_win;

void forget_windows() {
    status_win = mon_win = sep_win = out_win = sep2_win = input_win = nullptr;
}
