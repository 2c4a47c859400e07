// The input line and its 100-line history.
#include "input.h"

#include <cstring>

char input_buf[INPUT_BYTES];
int32_t input_len;
char hist_buf[HIST_LINES][INPUT_BYTES];
int32_t hist_head;
int32_t hist_count;
int32_t hist_pos = -1;
char hist_save[INPUT_BYTES];

namespace {

// Replaces the input line with a NUL-terminated text of at most 511 bytes.
void set_input(const char* text) {
    size_t n = strnlen(text, INPUT_BYTES - 1);
    memcpy(input_buf, text, n);
    input_len = static_cast<int32_t>(n);
}

const char* hist_line(int32_t pos) {
    return hist_buf[((hist_head - 1 - pos) % HIST_LINES + HIST_LINES) % HIST_LINES];
}

} // namespace

void input_add_byte(int c) {
    if (input_len <= INPUT_BYTES - 2) input_buf[input_len++] = static_cast<char>(c);
}

void input_backspace() {
    if (input_len > 0) input_len--;
}

void hist_store_line() {
    input_buf[input_len] = '\0';
    memcpy(hist_buf[hist_head], input_buf, static_cast<size_t>(input_len) + 1);
    hist_head = (hist_head + 1) % HIST_LINES;
    if (hist_count < HIST_LINES) hist_count++;
    hist_pos = -1;
}

void hist_up() {
    if (hist_count == 0) return;
    if (hist_pos == -1) {
        memcpy(hist_save, input_buf, static_cast<size_t>(input_len));
        hist_save[input_len] = '\0';
        hist_pos = 0;
    } else if (hist_pos < hist_count - 1) {
        hist_pos++;
    }
    set_input(hist_line(hist_pos));
}

void hist_down() {
    if (hist_pos == -1) return;
    hist_pos--;
    set_input(hist_pos == -1 ? hist_save : hist_line(hist_pos));
}

void input_reset() {
    memset(input_buf, 0, sizeof input_buf);
    memset(hist_buf, 0, sizeof hist_buf);
    memset(hist_save, 0, sizeof hist_save);
    input_len = 0;
    hist_head = 0;
    hist_count = 0;
    hist_pos = -1;
}
