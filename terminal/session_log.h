// The session log: the raw bytes of a connection in a file of the working directory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

extern int logging;    // 1 while a log file is open
extern FILE* log_file; // the open log file, or nullptr

inline constexpr int LOG_STEM_BYTES = 120; // "host_port", at most 119 characters
inline constexpr int LOG_NAME_BYTES = 4096;

// Opens the log "<stem>_YYYYMMDD_HHMMSS.log" for the current local time, in the
// working directory, readable and writable by its owner only; a file of the
// same name is emptied. On failure nothing changes.
void open_log(const char* stem);
// Closes the log; with it the log is back to its state at program start.
void close_log();
// Writes bytes to the log while it is open, and flushes at once.
void log_write(const void* data, size_t len);
// The menu's Toggle Log command.
void toggle_log();
// Forms the log file name from a stem and a local time; returns its length.
// A '/' in the stem becomes '_', so that the name never leaves the working directory.
int format_log_name(char* buf, size_t size, const char* stem, const struct tm& t);
// Forms the stem "host_port" from a host's host and port fields; returns its length.
int format_log_stem(char* buf, size_t size, const char* host, const char* port);
