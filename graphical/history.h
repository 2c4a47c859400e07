// The entry's history: the last 100 lines entered, browsed with Up and Down
// as in dorlink. Knows nothing of the toolkit.
#pragma once

#include <string_view>

inline constexpr int HistoryLines = 100;
inline constexpr int HistoryLineSize = 4096; // a longer line is kept cut to 4095 bytes

// Stores an entered line (repeats included; an empty one is not stored) and
// ends browsing.
void history_add(std::string_view line);
// Up: the next older line, or the oldest again; the first Up keeps `current`
// (the entry's text) to be given back by Down. Returns false when the history
// is empty and the entry stays as it is.
[[nodiscard]] bool history_up(std::string_view current, std::string_view& shown);
// Down: the next newer line, and after the newest the text kept at the first
// Up. Returns false when not browsing.
[[nodiscard]] bool history_down(std::string_view& shown);
// The number of lines stored, 0 to 100.
int history_count();
// Empties the history.
void history_reset();
