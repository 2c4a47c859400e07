// The input line and its 100-line history.
#pragma once

#include <cstdint>

inline constexpr int INPUT_BYTES = 512; // a line holds at most 511 characters
inline constexpr int HIST_LINES = 100;

extern char input_buf[INPUT_BYTES];
extern int32_t input_len;
extern char hist_buf[HIST_LINES][INPUT_BYTES];
extern int32_t hist_head;
extern int32_t hist_count;
extern int32_t hist_pos; // -1 = not browsing, 0 = newest line
extern char hist_save[INPUT_BYTES];

void input_add_byte(int c);
void input_backspace();
void hist_store_line(); // stores the input line as the newest history line
void hist_up();
void hist_down();
void input_reset(); // empties the input line and the history
