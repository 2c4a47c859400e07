// Assembles the bytes written to a pane into lines ended by CR, holding the
// partial line between writes, and reads the colour code at a line's start.
// Knows nothing of the toolkit: a finished line goes to a callback.
#pragma once

#include <span>

inline constexpr int PartialLineSize = 1000;

// A pane's partial line: the bytes after its last CR, without a terminator.
struct partial_line {
    unsigned char (&bytes)[PartialLineSize];
    int& len;
};

// Receives each finished line: its text (colour code removed) and the colour
// tag that its code selects, or -1 for none.
struct line_sink {
    void (*line)(void* ctx, std::span<const unsigned char> text, int tag);
    void* ctx;
};

// Writes `data` to a pane: joins it to the held partial line, hands every line
// that a CR ends to `sink` and holds what follows the last CR. When the held
// bytes and the new ones would not fit the buffer, the held bytes are shown as
// a line of their own, and a run without CR longer than the buffer is shown in
// pieces of at most PartialLineSize bytes, so nothing is lost. With `bells`
// every BEL in the held and the new bytes is counted, and the held ones become
// spaces; lines taken straight from `data` still hold their BEL bytes, so a
// sink used with `bells` shows them as spaces too. Returns the number of BEL
// bytes found (0 without `bells`).
int assemble_lines(partial_line held, std::span<const unsigned char> data, bool bells,
                   const line_sink& sink);

// Splits one line into its colour tag and its text, as the sink receives them.
void emit_line(std::span<const unsigned char> line, const line_sink& sink);
