// The highlight words of the panes (Highlight= and the connected host's user
// name), and what a highlighted line that came while its pane was scrolled
// back asks for: a bell at most once in 10 s, and "N new" in the status line
// until that pane is live again.
#pragma once

#include <cstdint>
#include <string_view>

// Takes the words from the list and the user name, when either differs from
// what was taken last (cheap when nothing changed).
void highlights_configure(std::string_view list, std::string_view user_name);
// Whether a line of the node's holds a highlight word.
[[nodiscard]] bool highlights_match(std::string_view line);
// Counts a highlighted line that came in a pane scrolled back (0 for the
// output pane, 1 for the monitor pane), and asks for the bell when none rang
// in the last 10 s.
void highlights_unseen(int pane);
// Lines counted since each pane was last live; a pane that is live (scroll
// 0) has its count cleared.
[[nodiscard]] int32_t highlights_new_count(int32_t out_scroll, int32_t mon_scroll);
// Whether the bell is due; clears the request.
[[nodiscard]] bool highlights_take_bell();
// No words, nothing counted, no bell rung.
void highlights_reset();
