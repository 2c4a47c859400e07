// The input line and its 100-line history.
#pragma once

#include "entry_history.h"

#include <cstdint>
#include <string_view>

enum class pane_id;

inline constexpr int INPUT_BYTES = 512; // a line holds at most 511 characters
inline constexpr int HIST_LINES = HISTORY_LINES;

extern char input_buf[INPUT_BYTES];
extern int32_t input_len;
// The input history; hist_buf, hist_head, hist_count, hist_pos and hist_save
// name its parts.
extern entry_history<INPUT_BYTES> input_history;
extern char (&hist_buf)[HIST_LINES][INPUT_BYTES];
extern int32_t& hist_head;
extern int32_t& hist_count;
extern int32_t& hist_pos; // -1 = not browsing, 0 = newest line
extern char (&hist_save)[INPUT_BYTES];
// Set while the line being typed answers the node's password prompt: it is
// shown, echoed and logged as asterisks and kept out of the history.
extern bool input_secret;

void input_add_byte(int c);
void input_backspace();
void hist_store_line(); // stores the input line as the newest history line
void hist_up();
void hist_down();
void input_reset(); // empties the input line and the history, and ends a secret line

// Whether text from the node asks for a password: it ends with "password:" in
// any letter case, blanks after it allowed; colour codes do not count.
[[nodiscard]] bool is_password_prompt(std::string_view text);
// The newest text of a pane: its held partial line, or when that shows
// nothing but colour codes its newest line that shows anything (a CR LF line
// end leaves an empty line behind the prompt).
[[nodiscard]] std::string_view newest_pane_text(pane_id id);
// Makes the line being typed a secret one when the newest text is a password
// prompt. The mark stays until the line is entered, whatever the node sends.
void input_watch_prompt(std::string_view newest);
// Told whether a connection is up, at each look for the prompt: when a new
// session began, a secret line ends, as a password prompt answers only the
// session that sent it; its typed characters are dropped (they would show in
// clear otherwise). Returns whether a secret line ended.
bool input_watch_session(bool connected);
// Fills out with one '*' for each character of text (a UTF-8 character is one);
// returns the count written, at most size.
int32_t mask_text(const char* text, int32_t len, char* out, int32_t size);
// Ends an entered secret line without storing it: the line is terminated,
// browsing ends and the next line is an ordinary one again.
void input_end_secret_line();
