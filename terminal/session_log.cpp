// The session log (placeholder: never open).
#include "session_log.h"

int logging = 0;
FILE* log_file = nullptr;

void open_log(const char*) {}
void close_log() {}
void log_write(const void*, size_t) {}
void toggle_log() {}
int format_log_name(char* buf, size_t size, const char*, const struct tm&) {
    if (size) buf[0] = '\0';
    return 0;
}
