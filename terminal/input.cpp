// The input line and its 100-line history.
#include "input.h"

#include "panes.h"

#include <cstring>

char input_buf[INPUT_BYTES];
int32_t input_len;
entry_history<INPUT_BYTES> input_history;
char (&hist_buf)[HIST_LINES][INPUT_BYTES] = input_history.buf;
int32_t& hist_head = input_history.head;
int32_t& hist_count = input_history.count;
int32_t& hist_pos = input_history.pos;
char (&hist_save)[INPUT_BYTES] = input_history.save;
bool input_secret;

namespace {

// Whether a connection was up at the last look, to tell when a new session begins.
bool session_up;

} // namespace

namespace {

// Replaces the input line with a text of at most 511 bytes.
void set_input(std::string_view text) {
    const size_t n = text.size() < INPUT_BYTES - 1 ? text.size() : INPUT_BYTES - 1;
    memcpy(input_buf, text.data(), n);
    input_len = static_cast<int32_t>(n);
}

} // namespace

void input_add_byte(int c) {
    // The last byte accepted lands at index 510, which leaves 511 for the terminator; later bytes
    // are dropped.
    if (input_len <= INPUT_BYTES - 2) input_buf[input_len++] = static_cast<char>(c);
}

void input_backspace() {
    if (input_len > 0) input_len--;
}

void hist_store_line() {
    input_buf[input_len] = '\0';
    history_add(input_history, std::string_view(input_buf, static_cast<size_t>(input_len)));
}

void hist_up() {
    std::string_view shown;
    if (history_up(input_history, std::string_view(input_buf, static_cast<size_t>(input_len)),
                   shown))
        set_input(shown);
}

void hist_down() {
    std::string_view shown;
    if (history_down(input_history, shown)) set_input(shown);
}

void input_reset() {
    memset(input_buf, 0, sizeof input_buf);
    input_len = 0;
    history_reset(input_history);
    input_secret = false;
    session_up = false;
}

namespace {

constexpr char ESC = 27;

// The text as it shows: colour codes (ESC and the byte after it) left out;
// returns the length kept in out.
size_t shown_text(std::string_view text, char* out, size_t size) {
    size_t n = 0;
    for (size_t i = 0; i < text.size() && n < size; i++) {
        if (text[i] == ESC) {
            i++;
            continue;
        }
        out[n++] = text[i];
    }
    return n;
}

// Whether the text shows anything: a byte outside its colour codes.
bool shows_anything(std::string_view text) {
    // Steps of two jump from one colour code to the next, since the loop goes on only past an ESC.
    for (size_t i = 0; i < text.size(); i += 2)
        if (text[i] != ESC) return true;
    return false;
}

} // namespace

bool is_password_prompt(std::string_view text) {
    char shown[LINE_BYTES];
    size_t n = shown_text(text, shown, sizeof shown);
    while (n > 0 && (shown[n - 1] == ' ' || shown[n - 1] == '\t')) n--;
    constexpr std::string_view word = "password:";
    if (n < word.size()) return false;
    for (size_t i = 0; i < word.size(); i++) {
        // Lines up the ends: "Enter Password: " trims to 15 bytes, so comparing starts at 6.
        char c = shown[n - word.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

std::string_view newest_pane_text(pane_id id) {
    const pane_text part = pane_partial_line(id);
    const std::string_view held(part.text, static_cast<size_t>(part.len));
    if (shows_anything(held)) return held;
    for (int32_t i = pane_line_count(id) - 1; i >= 0; i--) {
        const pane_text line = pane_line_at(id, i);
        const std::string_view text(line.text, static_cast<size_t>(line.len));
        if (shows_anything(text)) return text;
    }
    return held;
}

void input_watch_prompt(std::string_view newest) {
    if (is_password_prompt(newest)) input_secret = true;
}

bool input_watch_session(bool connected) {
    const bool began = connected && !session_up;
    session_up = connected;
    if (!began || !input_secret) return false;
    // What was typed for the old session's prompt is dropped unseen.
    input_secret = false;
    input_len = 0;
    history_end_browsing(input_history);
    return true;
}

int32_t mask_text(const char* text, int32_t len, char* out, int32_t size) {
    int32_t n = 0;
    for (int32_t i = 0; i < len && n < size; i++)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out[n++] = '*';
    return n;
}

void input_end_secret_line() {
    input_buf[input_len] = '\0';
    history_end_browsing(input_history);
    input_secret = false;
}
