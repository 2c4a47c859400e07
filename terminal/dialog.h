// What the Ctrl+A menu and the dialogs share: the loop that runs a dialog,
// placement on the screen, text cut to the window's inside, and reading one key.
#pragma once

#include <curses.h>
#include <string_view>

// Where a dialog window stands and how big it is.
struct dialog_place {
    int top;
    int left;
    int rows;
    int cols;
};

// Centres a window of rows x cols on a screen of lines x screen_cols. The
// origin never lies above or left of the screen, and a window bigger than the
// screen is cut to it, so that it can always be created and its frame shows.
[[nodiscard]] dialog_place place_dialog(int rows, int cols, int lines, int screen_cols);

// Creates a dialog window at place with background colour pair 1, blocking key
// reads and function-key decoding on; nullptr when curses cannot create it.
WINDOW* open_dialog(const dialog_place& place);
// Deletes a dialog window (an absent one is fine) and sets the handle to nullptr.
void close_dialog(WINDOW*& win);

// Writes text at row, col with attribute attr, cut so that it stops before the
// window's right frame column. Nothing happens outside the window.
void put_text(WINDOW* win, int row, int col, std::string_view text, attr_t attr = A_NORMAL);

// Reads one key from a dialog window, blocking. Function and cursor keys come
// as single curses key codes. A terminal that changed size comes back as
// KEY_RESIZE after the main screen has been rebuilt for its new size. When
// the keyboard's input ends or a signal asks for it, the program ends here.
int dialog_key(WINDOW* win);

// One dialog for run_dialog: its size, how it draws and how it takes a key,
// over a state of the caller's that both are handed.
struct dialog_def {
    int rows;
    int cols;
    // Draws the contents and places the cursor; the window is never nullptr.
    void (*draw)(WINDOW* win, const void* state);
    // Handles one key (never KEY_RESIZE or ERR); true closes the dialog.
    bool (*take_key)(void* state, int key);
    void* state;
};

// Runs a dialog: opens its window in the middle of the screen, draws it and
// hands it keys until take_key closes it. A resize moves the window to the
// middle of the rebuilt screen; no window, or no more input, closes the
// dialog as well. Then the window is deleted and the screen behind it
// repainted. Returns the last key read, or ERR when none could be read.
int run_dialog(const dialog_def& d);
