// The session log: the raw bytes of a connection, both directions, in one file.
#include "session_log.h"

#include "client.h"
#include "colours.h"
#include "connection.h"
#include "panes.h"
#include "screen.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int logging = 0;
FILE* log_file = nullptr;

int format_log_name(char* buf, size_t size, const char* stem, const struct tm& t) {
    if (size == 0) return 0;
    int n = snprintf(buf, size, "%s_%04d%02d%02d_%02d%02d%02d.log", stem, t.tm_year + 1900,
                     t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    const size_t len = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
    // A host or port such as "../x" or "a/b" must not make the log land in another directory.
    for (size_t i = 0; i < len; i++)
        if (buf[i] == '/') buf[i] = '_';
    return static_cast<int>(len);
}

int format_log_stem(char* buf, size_t size, const char* host, const char* port) {
    if (size == 0) return 0;
    int n = snprintf(buf, size, "%s_%s", host, port);
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

void open_log(const char* stem) {
    const time_t now = time(nullptr);
    struct tm t {};
    if (!localtime_r(&now, &t)) return;
    char name[LOG_NAME_BYTES];
    format_log_name(name, sizeof name, stem, t);
    // The log can hold what was typed at the node's password prompt: owner only.
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return;
    fchmod(fd, 0600); // a file of that name that was already there keeps no wider mode
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return;
    }
    close_log();
    log_file = f;
    logging = 1;
}

void close_log() {
    if (log_file) fclose(log_file);
    log_file = nullptr;
    logging = 0;
}

void log_write(const void* data, size_t len) {
    if (!logging || !log_file || len == 0) return;
    fwrite(data, 1, len, log_file);
    fflush(log_file);
}

void toggle_log() {
    if (logging) {
        close_log();
        out_notice("[Logging OFF]\n", pair_attr(PAIR_YELLOW));
    } else if (connected && current_host >= 0 && current_host < num_hosts) {
        char stem[LOG_STEM_BYTES];
        format_log_stem(stem, sizeof stem, hosts[current_host].host, hosts[current_host].port);
        open_log(stem);
        if (logging) out_notice("[Logging ON]\n", pair_attr(PAIR_YELLOW));
    } else {
        out_notice("Connect first to start logging.\n", pair_attr(PAIR_YELLOW));
    }
    draw_status();
}
