// The session log: the raw bytes of a connection in a file of the working directory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

extern int logging;    // 1 while a log file is open
extern FILE* log_file; // the open log file, or nullptr

inline constexpr int LOG_STEM_BYTES = 120; // "host_port", at most 119 characters
inline constexpr int LOG_NAME_BYTES = 4096;
// Names tried for one log: "<name>.log", then "<name>-2.log" up to this number.
inline constexpr int LOG_NAME_TRIES = 100;

// Opens a new log "<stem>_YYYYMMDD_HHMMSS.log" for the current local time, in
// the working directory, readable and writable by its owner only. The file is
// always one that this call creates: no link is followed and no existing file
// is opened, emptied or changed; when the name is taken, "-2", "-3", ... go
// before ".log". Returns 0, or the error that kept the last name from being
// created (nothing changes then).
int open_log(const char* stem);
void close_log();
// Closes an open log and forgets the names tried.
void session_log_reset();
// The name of the open log file ("" when none).
[[nodiscard]] const char* log_file_name();
// Writes bytes to the log while it is open, and flushes at once. A write that
// fails says so in the output pane and switches the log off.
void log_write(const void* data, size_t len);
struct host_entry;
// Toggle Log for a session with the host `session`, or nullptr when there is
// no connection: closes an open log, or opens one named after the host.
void log_toggle(const host_entry* session);
// Forms the log file name from a stem and a local time; returns its length.
// Try n (2 and above) puts "-n" before ".log". A '/' in the stem becomes '_',
// so that the name never leaves the working directory.
int format_log_name(char* buf, size_t size, const char* stem, const struct tm& t, int n = 1);
// Forms the stem "host_port" from a host's host and port fields; returns its length.
int format_log_stem(char* buf, size_t size, const char* host, const char* port);
