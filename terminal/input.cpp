// The input line and its history (placeholder until the history lands).
#include "input.h"

char input_buf[INPUT_BYTES];
int32_t input_len;
char hist_buf[HIST_LINES][INPUT_BYTES];
int32_t hist_head;
int32_t hist_count;
int32_t hist_pos = -1;
char hist_save[INPUT_BYTES];

void input_add_byte(int) {}
void input_backspace() {}
void hist_store_line() {}
void hist_up() {}
void hist_down() {}
void input_reset() {}
