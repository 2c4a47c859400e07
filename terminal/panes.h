// The output and monitor panes: line assembly, the 500-line rings, colour
// codes, live drawing and redrawing from the ring at a scroll offset.
#pragma once

#include <cstdint>
#include <curses.h>
#include <string_view>

inline constexpr int PANE_LINES = 500;
inline constexpr int LINE_BYTES = 512; // a stored or partial line holds at most 511 bytes

// One complete line of a ring: its text and colour codes in the order
// received. The text is UTF-8, whatever the node sent: a byte that began no
// valid UTF-8 character is kept as the Latin-1 character of its value, a
// control character that must not reach the terminal as "?"; tabs stay tabs.
// A line never ends inside a character.
struct sbuf_line {
    char text[LINE_BYTES];
    int32_t len;
    attr_t attr; // attribute in force where the line began
};

extern char out_part[LINE_BYTES];
extern int32_t out_part_len;
extern attr_t out_part_cur;
extern attr_t out_part_base;
extern sbuf_line out_sbuf[PANE_LINES];
extern int32_t out_sbuf_head;
extern int32_t out_sbuf_count;
extern int32_t out_scroll;

extern char mon_part[LINE_BYTES];
extern int32_t mon_part_len;
extern attr_t mon_part_cur;
extern attr_t mon_part_base;
extern sbuf_line mon_sbuf[PANE_LINES];
extern int32_t mon_sbuf_head;
extern int32_t mon_sbuf_count;
extern int32_t mon_scroll;

// The attribute that the colour code index byte b selects.
[[nodiscard]] attr_t colour_code_attr(unsigned char b);

// Text enters a pane only here. A character that the node sent in pieces,
// across calls, is taken once it is complete.
void append_out(const char* text, int32_t length, attr_t attribute);
void append_mon(const char* text, int32_t length, attr_t attribute);
// Appends a notice of the program's own (a line or more, with its line end)
// to the output pane in one colour.
void out_notice(std::string_view text, attr_t attribute);
void scrl_redraw_out();
void scrl_redraw_mon();

// Lines drawn by a redraw of a window of rows rows at offset scroll over a ring
// of count lines, numbered from 0 (the oldest); first > last when none.
struct redraw_range {
    int32_t first;
    int32_t last;
};
[[nodiscard]] redraw_range scrl_line_range(int32_t count, int32_t rows, int32_t scroll);

// Live drawing of what the node sends can be held back and done at once, so
// that a flood is drawn a few dozen times a second rather than once per block.
// While held, text is stored as always; panes_flush() draws it as it would
// have been drawn, or, when more than a few kilobytes came, redraws the live
// pane from its ring (as after a resize), and refreshes the screen.
void panes_hold();
void panes_flush();
// How long a reader of the node's stream may hold the panes while more keeps arriving.
inline constexpr int PANE_HOLD_US = 20000;

// Draws the character c (not ASCII) as the terminal shows it, or as "?" when
// it must not reach the terminal or the terminal cannot show it.
void put_shown_char(WINDOW* win, char32_t c);

// Empties both panes (rings, partial lines, offsets).
void panes_reset();
