// The window title as it is shown: the connection's own title, led
// by "(N new) " while highlighted lines wait to be seen and followed by the
// progress of a text being sent. Its formatter knows nothing of the toolkit.
#pragma once

#include <span>

inline constexpr int ShownTitleSize = 640;

// "(N new) BASE - PROGRESS": the count only when above 0, the progress only
// when not empty. Cut to fit `out` with its NUL.
void format_window_title(std::span<char> out, const char* base, int new_lines,
                         const char* progress);

// Gives the window the title made of the connection's, the count and the progress.
void ShowWindowTitle();
// The connection's title (valid UTF-8), shown at once with the notices.
void TitleBase(const char* base);
// The count of highlighted lines not yet seen, and the send's progress text
// ("" for none); each shows in the title at once.
void TitleNewLines(int count);
void TitleProgress(const char* progress);

// Back to the state at start: no title, no count, no progress.
void title_notice_reset();
