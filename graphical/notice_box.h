// A message box that does not hold up the window: shown, and gone with its OK.
#pragma once

// Shows `message` (made valid UTF-8) in a box titled "ZAVDorlink" over the
// main window. One at a time: a new message replaces the text of the open one.
void NoticeBox(const char* message);
// The message of the box that is open, "" when none.
[[nodiscard]] const char* NoticeShown();

// Back to the state at start: the open box, if any, is destroyed.
void notice_box_reset();
