// Reading an old session log into the panes, as dorlink showed the session
// live: session text in the output pane, monitor frames in the monitor pane,
// port names learnt. While a log is viewed there is no connection and
// nothing is written.
#pragma once

#include <cstddef>

// The log being viewed, as named on the command line, or nullptr in a live session.
extern const char* view_file;

[[nodiscard]] inline bool viewing() {
    return view_file != nullptr;
}

inline constexpr size_t LOG_VIEW_BLOCK = 4096;

// Reads the whole file at path through the stream demultiplexer, block by
// block, into the panes, and remembers it as the viewed log. On failure
// nothing is viewed, and why holds one line: "cannot open FILE: REASON" or
// "cannot read FILE: REASON".
bool view_log(const char* path, char* why, size_t why_size);

// The log holds the received blocks one after another with nothing between
// them, but a port-list frame ran to the end of the block it came in. So
// that the bytes after one are not taken as its payload, the file is handed
// to the demultiplexer in pieces that end where a port-list frame ends.
// Given the bytes at data and whether the demultiplexer is inside a monitor
// frame, returns the length of the next piece; more is set when the piece
// ends in the middle of something (a port list, or a 0xFF that may open one)
// that the bytes after it would complete.
struct log_piece {
    size_t len;
    bool more;
};
[[nodiscard]] log_piece next_log_piece(const unsigned char* data, size_t len, bool in_frame);

// The length of a port-list payload at the start of data (the bytes after
// 0xFF 0xFF): a count, '|', that many entries "number name" separated by
// '|', an optional '|' and 0xFE after the last. A name ends at '|' or at a
// control byte; the payload ends at the first byte that does not fit. Returns
// len when the payload runs to the end of the bytes.
[[nodiscard]] size_t port_list_length(const unsigned char* data, size_t len);

// Forgets the viewed log.
void log_view_reset();
