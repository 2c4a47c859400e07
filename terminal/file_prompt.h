// The "Send file:" prompt of Ctrl+A U in the input area: a file name typed,
// Tab completes it, Enter starts sending the file, Esc closes the prompt.
#pragma once

#include <cstddef>
#include <curses.h>
#include <string_view>

inline constexpr size_t FILE_PROMPT_BYTES = 1024;

// Opens the prompt with no name typed.
void file_prompt_open();
// Offers a key of normal mode to the prompt; true when the prompt is open and took it.
[[nodiscard]] bool file_prompt_take_key(int key);
// Draws the input area while the prompt is open; false (nothing drawn) when it is not.
bool file_prompt_draw_input(WINDOW* win);
// Whether the prompt is open.
[[nodiscard]] bool file_prompt_open_now();
// The name typed so far.
[[nodiscard]] std::string_view file_prompt_text();
// Completes `name` in place as far as the names in its folder agree: a
// single match is completed whole ("/" after a folder). Returns how many
// names matched.
int complete_file_name(char* name, size_t size);
// Closed, nothing typed.
void file_prompt_reset();
