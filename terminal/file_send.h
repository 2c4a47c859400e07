// A text file, or an editor's draft, sent to the node at its pace: its lines
// go to the send queue only while the queue is under half full, as typed
// lines, and the status line shows "Sending NAME: 45 of 120 lines".
#pragma once

#include <cstddef>
#include <string_view>

// Reads the file at `path` and starts sending it, shown as its name; says in
// the output pane why not (not connected, a send already running, the file
// unreadable, holding NUL bytes or over 1 MiB). Returns whether it started.
bool file_send_start(const char* path);
// Starts sending `text` (at most 1 MiB), shown as `name`; as file_send_start.
bool file_send_start_text(std::string_view text, std::string_view name);
// Hands the queue the lines it has room for; ends the send, with a line in
// the output pane, when the last line has been handed over or the connection
// is gone. The main loop calls it on every pass and after the queue is sent.
void file_send_pump();
// Whether a send is running.
[[nodiscard]] bool file_send_active();
// Stops handing new lines (Esc): what the queue holds still goes out.
void file_send_stop();
// The progress text while a send runs; returns its length (0: none).
size_t file_send_progress(char* buf, size_t size);
// No send running.
void file_send_reset();
