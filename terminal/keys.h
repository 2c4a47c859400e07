// Names for the keys that come from curses as plain ASCII control codes
// rather than as curses key codes (KEY_ENTER, KEY_BACKSPACE and the like).
#pragma once

inline constexpr int KEY_CTRL_A = 1; // opens the menu
inline constexpr int KEY_BS = 8;     // Backspace on some terminals, Ctrl+H
inline constexpr int KEY_TAB = 9;
inline constexpr int KEY_LF = 10; // Enter as curses hands it over, Ctrl+J
inline constexpr int KEY_CR = 13; // Enter without curses' CR-to-LF translation, Ctrl+M
inline constexpr int KEY_ESC = 27;
inline constexpr int KEY_DEL = 127; // Backspace on most terminals
