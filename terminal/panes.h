// The output and monitor panes: line assembly, the rings of stored lines,
// colour codes, live drawing and redrawing from the ring at a scroll offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <curses.h>
#include <string_view>

// Lines each pane keeps: 500 unless the setting Scrollback says otherwise
// (100 to 100,000).
inline constexpr int PANE_LINES = 500;
inline constexpr int32_t SCROLLBACK_MIN = 100;
inline constexpr int32_t SCROLLBACK_MAX = 100'000;
inline constexpr int LINE_BYTES = 512; // a stored or partial line holds at most 511 bytes
// The text of a pane's lines is kept in one store of this many bytes per line
// of its ring, and at least room for 500 lines of 511 bytes (with the end that
// a line that does not fit leaves unused): each line takes what its text
// needs, and the oldest lines give way when the store is full.
inline constexpr int32_t STORE_BYTES_PER_LINE = 60;
inline constexpr int32_t STORE_BYTES_MIN = (PANE_LINES + 1) * LINE_BYTES;

// One complete line of a ring: its text and colour codes in the order
// received, in the pane's text store. The text is UTF-8, whatever the node
// sent: a byte that began no valid UTF-8 character is kept as the Latin-1
// character of its value, a control character that must not reach the
// terminal as "?"; tabs stay tabs. A line never ends inside a character.
struct sbuf_line {
    const char* text;
    attr_t attr; // attribute in force where the line began
    int16_t len;
    // The local time at which the line began, as minutes of the day, or
    // LINE_NO_TIME (LINE_MINUTES holds it), and the marks below.
    uint16_t stamp;
};
inline constexpr uint16_t LINE_MINUTES = 0x07FF;
inline constexpr uint16_t LINE_NO_TIME = 0x07FF;
// The line was looked at for the highlight words (when it was counted or
// drawn first: a line that scrolls past unseen costs nothing), and held one.
inline constexpr uint16_t LINE_CHECKED = 0x4000;
inline constexpr uint16_t LINE_HIGHLIGHTED = 0x8000;
// The client's own text (a notice, an echo): never highlighted.
inline constexpr uint16_t LINE_OWN = 0x2000;

// Whether each pane line is drawn after the time it began ("HH:MM ", dim):
// the setting Timestamps, switched from Monitor Options.
extern int32_t pane_timestamps;
// Whether new lines take the time they began (off while a log is viewed,
// whose lines came at times that are not known).
extern bool pane_times_recorded;

// The setting Scrollback, and the lines each ring holds now.
extern int32_t scrollback_lines;
extern int32_t pane_lines;
// Scrollback as the settings file gives it, brought into 100 to 100,000.
[[nodiscard]] int32_t scrollback_clamp(int32_t lines);
// Sizes both panes' rings and text stores for `lines` lines (brought into
// range) and empties them. Called once, when the settings have been read; the
// storage is made here and nowhere on the data path. Returns false (and keeps
// the 500 lines) when the memory cannot be had.
bool panes_size(int32_t lines);
// Sizes both panes' rings for exactly `lines` lines and their text stores for
// store_bytes (at least what 500 lines need), and empties them: for a log
// viewed whole, whose size is known before its first line is stored. Memory
// that no line has reached yet takes nothing. Returns false (and keeps the
// 500 lines) when the memory cannot be had.
bool panes_size_for(int32_t lines, size_t store_bytes);
// Bytes of memory that the rings and text stores of both panes take.
[[nodiscard]] size_t panes_memory();

extern char out_part[LINE_BYTES];
extern int32_t out_part_len;
extern attr_t out_part_cur;
extern attr_t out_part_base;
extern sbuf_line* out_sbuf; // pane_lines entries
extern int32_t out_sbuf_head;
extern int32_t out_sbuf_count;
extern int32_t out_scroll;
// Counts the changes to the output pane's text, so that a reader can tell
// cheaply whether it has to look at the text again.
extern uint32_t out_changes;

extern char mon_part[LINE_BYTES];
extern int32_t mon_part_len;
extern attr_t mon_part_cur;
extern attr_t mon_part_base;
extern sbuf_line* mon_sbuf;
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
// The same for an echo of what was sent: the client's own text, never
// highlighted.
void out_own_text(std::string_view text, attr_t attribute);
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

// Empties both panes (rings, partial lines, offsets, marks) and gives them the
// 500 lines of program start again.
void panes_reset();

// Reading a pane's lines without knowing how they are stored. Lines are
// numbered from 0, the oldest kept, to pane_line_count() - 1, the newest
// complete one; the partial line is read on its own. Each line has a serial
// number that never changes: pane_first_serial() for line 0, counting up, and
// the partial line has the serial that it gets when it is complete.
enum class pane_id { output, monitor };
struct pane_text {
    const char* text; // printable bytes and colour codes as received
    int32_t len;
    attr_t attr;    // attribute in force where the line began
    uint16_t stamp; // as sbuf_line's
};
[[nodiscard]] int32_t pane_line_count(pane_id id);
[[nodiscard]] pane_text pane_line_at(pane_id id, int32_t i);
[[nodiscard]] pane_text pane_partial_line(pane_id id);
[[nodiscard]] int64_t pane_first_serial(pane_id id);

// A stretch of one line drawn in reverse video (a search match): bytes
// [start, end) of the line with that serial number; serial -1 marks nothing.
// Takes effect at the pane's next redraw.
struct pane_mark {
    int64_t serial;
    int32_t start;
    int32_t end;
};
inline constexpr pane_mark NO_PANE_MARK{-1, 0, 0};
void pane_set_mark(pane_id id, pane_mark mark);
