// The main loop: waits on the keyboard and the node, and handles keys in normal mode.
#pragma once

#include <cstdint>

[[noreturn]] void interactive_loop();

// Marks the line being typed as a secret one when the output pane's newest
// text is the node's password prompt.
void watch_password_prompt();

// Forgets the last look for a password prompt, so that the next one looks.
void main_loop_reset();

// Handles one key of normal mode (a curses key code).
void handle_key(int key);

// Reads and handles the keys that are pending and redraws the input area.
// Returns true when it stopped early, in a long run of keys, with more
// pending; the count of keys taken goes to *taken when given.
bool take_keys(int* taken = nullptr);

// A scroll offset moved one page back, at most to the oldest of count lines.
[[nodiscard]] int32_t scroll_page_back(int32_t scroll, int32_t page, int32_t count);
// A scroll offset moved one page forward, at most to live (0).
[[nodiscard]] int32_t scroll_page_forward(int32_t scroll, int32_t page);
