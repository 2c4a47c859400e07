// The six curses windows of the main screen, for the modules that draw into
// them. screen.cpp makes and places them; a window that curses could not make
// is nullptr, and everything that draws accepts that.
#pragma once

#include <curses.h>

extern WINDOW* status_win;
extern WINDOW* mon_win;
extern WINDOW* sep_win;
extern WINDOW* out_win;
extern WINDOW* sep2_win;
extern WINDOW* input_win;

// Forgets the six windows without deleting them. Deleting a curses screen
// frees every window made on it, so once the screen is gone the handles must
// be dropped, or the next create_windows would delete them a second time.
void forget_windows();
