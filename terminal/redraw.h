// What the screen must draw again. A feature that changes what a window shows
// marks it here and draws nothing; the main loop, and a dialog's key wait,
// draw what is marked, once per pass.
#pragma once

enum redraw_flag : unsigned {
    REDRAW_STATUS = 1u << 0,  // the status line
    REDRAW_INPUT = 1u << 1,   // the input area (the input line, or the search prompt)
    REDRAW_OUTPUT = 1u << 2,  // the output pane from its ring, and its separator's title
    REDRAW_MONITOR = 1u << 3, // the monitor pane from its ring, when shown
    REDRAW_ALL = 1u << 4,     // every window in full, as after a dialog closed over them
    REDRAW_LAYOUT = 1u << 5,  // the windows made anew for the terminal's size, then all drawn
};

// The marks not drawn yet.
inline unsigned redraw_marks = 0;

inline void redraw_mark(unsigned flags) {
    redraw_marks |= flags;
}

// Hands over the marks and clears them.
[[nodiscard]] inline unsigned redraw_take() {
    const unsigned marks = redraw_marks;
    redraw_marks = 0;
    return marks;
}

inline void redraw_reset() {
    redraw_marks = 0;
}
