// The session log: the raw bytes of a connection, both directions, in one file.
#include "session_log.h"

#include "shown_name.h"

#include "client.h"
#include "colours.h"
#include "panes.h"
#include "redraw.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int logging = 0;
FILE* log_file = nullptr;

namespace {

// This module's own state; own = {} puts it back as at start.
struct own_state {
    char log_name[LOG_NAME_BYTES];  // the open log's file name
    char first_try[LOG_NAME_BYTES]; // the name the last open_log tried first
};
own_state own;

// A failure that can come in the middle of the node's text stands on a line of its own.
void failure(const char* text) {
    if (out_part_len > 0) out_notice("\n", pair_attr(PAIR_RED));
    out_notice(text, pair_attr(PAIR_RED));
}

} // namespace

int format_log_name(char* buf, size_t size, const char* stem, const struct tm& t, int try_n) {
    if (size == 0) return 0;
    char suffix[16] = "";
    if (try_n >= 2) snprintf(suffix, sizeof suffix, "-%d", try_n);
    int n = snprintf(buf, size, "%s_%04d%02d%02d_%02d%02d%02d%s.log", stem, t.tm_year + 1900,
                     t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, suffix);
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

int open_log(const char* stem) {
    const time_t now = time(nullptr);
    struct tm t {};
    own.first_try[0] = '\0';
    if (!localtime_r(&now, &t)) return EINVAL;
    char name[LOG_NAME_BYTES];
    int fd = -1;
    int err = EEXIST;
    // Only a file made here is ever written: O_EXCL refuses a name that is
    // taken, a symbolic link included (another user may plant links named
    // like the next log in a shared directory), so nothing is followed,
    // emptied or changed. A taken name is tried again with a number.
    for (int n = 1; n <= LOG_NAME_TRIES && fd < 0 && err == EEXIST; n++) {
        format_log_name(name, sizeof name, stem, t, n);
        if (n == 1) snprintf(own.first_try, sizeof own.first_try, "%s", name);
        fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) err = errno;
    }
    if (fd < 0) return err;
    // The log can hold what was typed at the node's password prompt: owner
    // only, whatever the umask. The file is the one just created.
    fchmod(fd, 0600);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        err = errno;
        close(fd);
        unlink(name);
        return err;
    }
    close_log();
    log_file = f;
    logging = 1;
    snprintf(own.log_name, sizeof own.log_name, "%s", name);
    return 0;
}

void close_log() {
    if (log_file) fclose(log_file);
    log_file = nullptr;
    logging = 0;
    own.log_name[0] = '\0';
}

void session_log_reset() {
    close_log();
    own = {};
}

const char* log_file_name() {
    return own.log_name;
}

void log_write(const void* data, size_t len) {
    if (!logging || !log_file || len == 0) return;
    errno = 0;
    if (fwrite(data, 1, len, log_file) == len && fflush(log_file) == 0) return;
    // A full disk, a quota, an I/O error: the log would silently lose bytes
    // from here on, so it ends now and says why.
    const int err = errno ? errno : EIO;
    close_log();
    char line[160];
    snprintf(line, sizeof line, "*** Log write failed: %s - logging off\n", strerror(err));
    failure(line);
    redraw_mark(REDRAW_STATUS);
}

void log_toggle(const host_entry* session) {
    if (logging) {
        close_log();
        out_notice("[Logging OFF]\n", pair_attr(PAIR_YELLOW));
    } else if (session) {
        char stem[LOG_STEM_BYTES];
        format_log_stem(stem, sizeof stem, session->host, session->port);
        const int err = open_log(stem);
        char line[4 * LOG_NAME_BYTES + 160];
        // The name is made from the host's settings, which may hold any bytes.
        char shown[4 * LOG_NAME_BYTES];
        if (err == 0) {
            shown_name(own.log_name, shown, sizeof shown);
            snprintf(line, sizeof line, "[Logging ON] %s\n", shown);
            out_notice(line, pair_attr(PAIR_YELLOW));
        } else {
            shown_name(own.first_try, shown, sizeof shown);
            snprintf(line, sizeof line, "Cannot create log file %s: %s\n", shown, strerror(err));
            failure(line);
        }
    } else {
        out_notice("Connect first to start logging.\n", pair_attr(PAIR_YELLOW));
    }
    redraw_mark(REDRAW_STATUS);
}
