// Macros: Macro1= to Macro12= sent by Ctrl+A 1 to 9 and 0 (macros 1 to 10)
// and F2 to F9 (macros 2 to 9), and the Macros editor of the Ctrl+A menu.
#pragma once

#include "macro_text.h"

#include <curses.h>

// Sends macro n (1 to 12) as typed lines, its variables filled in; says so
// in the output pane when it is empty, when there is no connection, or when
// a line does not fit the send queue.
void send_macro(int n);
// The macro that a key sends (F2 to F9), or 0.
[[nodiscard]] int macro_for_function_key(int key);
// The macro that a key after Ctrl+A sends ('1' to '9', '0' for 10), or 0.
[[nodiscard]] int macro_for_menu_key(int key);

// Opens the Macros editor; returns when it closes.
void macros_editor();

inline constexpr int MACROS_ROWS = MACRO_COUNT + 8;
inline constexpr int MACROS_COLS = 70;
inline constexpr int MACRO_EDIT_BYTES = 2 * MACRO_BYTES; // a macro as written, escaped

// What the editor keeps while it is open: each macro as the settings file
// writes it (lines joined by \n), and the macro being edited.
struct macros_editor_state {
    int current; // 0 to MACRO_COUNT - 1
    char buf[MACRO_COUNT][MACRO_EDIT_BYTES];
};

enum class macros_action { stay, save, cancel };

// Loads the macros into the state, the first one current.
void macros_editor_begin(macros_editor_state& st);
// Handles one key: Up/Down/Tab move, printable bytes are typed at the end,
// Backspace deletes the last character, Ctrl+U empties the macro, Enter and
// F1 save, Esc closes without saving.
[[nodiscard]] macros_action macros_editor_key(macros_editor_state& st, int key);
// Puts the edited macros into the settings in memory.
void macros_editor_store(const macros_editor_state& st);
// Draws the dialog's contents and places the cursor (nothing without a window).
void draw_macros_editor(WINDOW* win, const macros_editor_state& st);
