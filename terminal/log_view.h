// Reading an old session log into the panes, as dorlink showed the session
// live: session text in the output pane, monitor frames in the monitor pane,
// port names learnt. While a log is viewed there is no connection and
// nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>

// The log being viewed, as named on the command line, or nullptr in a live session.
extern const char* view_file;

[[nodiscard]] inline bool viewing() {
    return view_file != nullptr;
}

inline constexpr size_t LOG_VIEW_BLOCK = 4096;
// The viewer keeps every line of a log up to these limits: the bytes read
// from the file, and the lines of one pane. A regular file's panes are sized
// for the lines it holds; a pipe's or a device's for the limits.
inline constexpr size_t LOG_VIEW_MAX_BYTES = size_t{128} << 20;
inline constexpr int32_t LOG_VIEW_MAX_LINES = 4'000'000;

// Sizes the panes for the file at path and reads it through the stream
// demultiplexer, block by block, into them, up to the limits above; then
// remembers it as the viewed log. The open never waits (a FIFO without a
// writer is an empty log). On failure nothing is viewed, and why holds one
// line: "cannot open FILE: REASON", "cannot read FILE: REASON" or "cannot
// view FILE: REASON" (no memory for the panes), the name as shown_name()
// gives it.
bool view_log(const char* path, char* why, size_t why_size);
// Whether the last view_log stopped at a limit, with more of the log unread.
[[nodiscard]] bool log_view_cut();
// The notice that says so, for the output pane.
inline constexpr char LOG_VIEW_CUT_NOTICE[] =
    "Log cut: the viewer shows at most 128 MiB and 4000000 lines a pane; the rest is not shown.\n";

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
