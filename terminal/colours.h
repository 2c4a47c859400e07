// The colour pairs of the screen layout and the attributes made of them.
#pragma once

#include <curses.h>

// Colour pairs; an attribute is one of them, optionally with A_BOLD.
// init_colors() gives each its colours.
enum : short {
    PAIR_WHITE = 1,
    PAIR_RED = 2,
    PAIR_GREEN = 3,
    PAIR_YELLOW = 4,
    PAIR_CYAN = 5,
    PAIR_MAGENTA = 6,
    PAIR_STATUS = 7, // black on cyan
    PAIR_INPUT = 8,  // black on white
    PAIR_SEP = 9,    // cyan on black
};

constexpr attr_t pair_attr(short pair, bool bold = false) {
    return static_cast<attr_t>(COLOR_PAIR(pair)) | (bold ? A_BOLD : A_NORMAL);
}
