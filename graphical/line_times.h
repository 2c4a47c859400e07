// The local time "HH:MM " that stands before each line of both panes while
// Timestamps is on. The formatter knows nothing of the toolkit.
#pragma once

#include <ctime>

inline constexpr int LineTimeLength = 6; // "HH:MM "

// "HH:MM " of `t` in local time.
void format_line_time(char (&out)[LineTimeLength + 1], std::time_t t);
// The time for a line that arrives now; the text is made again only when the
// second has changed, so that a flood does not convert the clock per line.
const char* line_time_now();
// Whether the panes put the time before their lines (the setting Timestamps).
[[nodiscard]] bool Timestamps();
void SetTimestamps(bool on);

// Back to the state at start: no time made yet.
void line_times_reset();
