// Searching a pane from the keyboard: the prompt in the input area, the view
// scrolled to each match, the match marked in reverse video, n and N to step.
#pragma once

#include <curses.h>
#include <string_view>

#include "panes.h"

enum class search_state {
    off,    // normal mode
    prompt, // the search text is being typed in the input area
    active, // a match is shown; n and N step, Esc or End leave
};

// The menu's Search command: opens the prompt for the output pane.
void search_open_prompt();
// Offers a key of normal mode to the search; true when the search used it.
// A key it does not use may have ended the search; the main loop then
// handles it as usual.
[[nodiscard]] bool search_take_key(int key);
// Ends a prompt or a search, removing the mark; the view stays where it is.
void search_leave();
// Draws the input area while a search is open; false (nothing drawn) when none is.
bool search_draw_input(WINDOW* win);

// Draws "Not found: TEXT" of a search that found nothing on the input area's
// last row (the cursor stays where it was), until the next key.
void search_draw_missed(WINDOW* win);
[[nodiscard]] std::string_view search_missed_note();

[[nodiscard]] search_state search_mode_state();
[[nodiscard]] pane_id search_pane();
[[nodiscard]] std::string_view search_text();

// Back to normal mode with no search text and no mark.
void search_reset();
