// The session log: the raw bytes of a connection in a file of the working directory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

extern int logging;
extern FILE* log_file;

// Opens the log "<stem>_YYYYMMDD_HHMMSS.log" for the current local time.
void open_log(const char* stem);
void close_log();
// Writes bytes to the log while it is open, and flushes at once.
void log_write(const void* data, size_t len);
// The menu's Toggle Log command.
void toggle_log();
// Forms the log file name from a stem and a local time; returns its length.
int format_log_name(char* buf, size_t size, const char* stem, const struct tm& t);
