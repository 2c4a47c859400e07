// Sending a file's lines at the node's pace.
#include "file_send.h"

#include "colours.h"
#include "connection.h"
#include "paced_send.h"
#include "panes.h"
#include "redraw.h"
#include "shown_name.h"
#include "text_file.h"
#include "typed_lines.h"

#include <cstdio>
#include <cstring>

namespace {

// This module's own state; own = {} puts it back as at start.
struct own_state {
    // The text being sent: a file is read here whole, so that it may change
    // or go while it is sent.
    char file_text[TEXT_FILE_MAX];
    paced_send sending{};
    // A line the queue had room for was not taken: the socket failed (the
    // node went away), and the read that follows ends the session.
    bool write_failed = false;
};
own_state own;

bool hand_line(void*, std::string_view line) {
    if (send_typed_line(line)) return true;
    own.write_failed = true;
    return false;
}

void say(const char* text, attr_t attr) {
    out_notice(text, attr);
}

// Refuses a new send while one runs or without a connection.
bool may_start(const char* name) {
    char line[PACED_NAME_BYTES + 128];
    if (own.sending.active) {
        snprintf(line, sizeof line, "Not sent: %s is still being sent (Esc stops it).\n",
                 own.sending.name.data());
        say(line, pair_attr(PAIR_YELLOW));
        return false;
    }
    if (!connected) {
        snprintf(line, sizeof line, "Not connected: %s not sent.\n", name);
        say(line, pair_attr(PAIR_YELLOW));
        return false;
    }
    return true;
}

void begin(std::string_view text, const char* name) {
    paced_start(own.sending, text, name);
    if (!own.sending.active) {
        char line[PACED_NAME_BYTES + 64];
        snprintf(line, sizeof line, "Nothing to send: %s has no lines.\n", name);
        say(line, pair_attr(PAIR_YELLOW));
        return;
    }
    file_send_pump();
    redraw_mark(REDRAW_STATUS);
}

} // namespace

bool file_send_start(const char* path) {
    char name[PACED_NAME_BYTES];
    const char* base = strrchr(path, '/');
    shown_name(base && base[1] ? base + 1 : path, name, sizeof name);
    if (!may_start(name)) return false;
    size_t len = 0;
    char reason[256];
    if (!text_file_read(path, own.file_text, len, reason)) {
        char line[PACED_NAME_BYTES + 320];
        snprintf(line, sizeof line, "Not sent: %s: %s.\n", name, reason);
        say(line, pair_attr(PAIR_RED));
        return false;
    }
    begin({own.file_text, len}, name);
    return true;
}

bool file_send_start_text(std::string_view text, std::string_view name) {
    char shown[PACED_NAME_BYTES];
    snprintf(shown, sizeof shown, "%.*s", static_cast<int>(name.size()), name.data());
    if (!may_start(shown)) return false;
    if (const char* why = text_file_refusal(text)) {
        char line[PACED_NAME_BYTES + 128];
        snprintf(line, sizeof line, "Not sent: %s: %s.\n", shown, why);
        say(line, pair_attr(PAIR_RED));
        return false;
    }
    memcpy(own.file_text, text.data(), text.size());
    begin({own.file_text, text.size()}, shown);
    return true;
}

void file_send_pump() {
    if (!own.sending.active) return;
    char line[PACED_NAME_BYTES + 128];
    if (!connected) {
        snprintf(line, sizeof line, "Sending %s stopped: not connected (%d of %d lines sent).\n",
                 own.sending.name.data(), own.sending.handed, own.sending.total);
        paced_stop(own.sending);
        say(line, pair_attr(PAIR_RED));
        redraw_mark(REDRAW_STATUS);
        return;
    }
    const int before = own.sending.handed;
    own.write_failed = false;
    const paced_step step = paced_feed(own.sending, static_cast<size_t>(send_queue_length()),
                                       SEND_QUEUE_BYTES, hand_line, nullptr);
    if (own.sending.handed != before) redraw_mark(REDRAW_STATUS);
    if (step == paced_step::done) {
        snprintf(line, sizeof line, "Sent %s: %d lines.\n", own.sending.name.data(),
                 own.sending.handed);
        say(line, pair_attr(PAIR_GREEN));
    } else if (step == paced_step::refused && own.write_failed) {
        snprintf(line, sizeof line, "Sending %s stopped: not connected (%d of %d lines sent).\n",
                 own.sending.name.data(), own.sending.handed, own.sending.total);
        say(line, pair_attr(PAIR_RED));
    } else if (step == paced_step::refused) {
        snprintf(line, sizeof line,
                 "Sending %s stopped: line %d does not fit the send queue (%d of %d lines "
                 "sent).\n",
                 own.sending.name.data(), own.sending.handed + 1, own.sending.handed,
                 own.sending.total);
        say(line, pair_attr(PAIR_RED));
    }
}

bool file_send_active() {
    return own.sending.active;
}

void file_send_stop() {
    if (!own.sending.active) return;
    char line[PACED_NAME_BYTES + 128];
    snprintf(line, sizeof line, "Sending %s stopped: %d of %d lines sent.\n",
             own.sending.name.data(), own.sending.handed, own.sending.total);
    paced_stop(own.sending);
    say(line, pair_attr(PAIR_YELLOW));
    redraw_mark(REDRAW_STATUS);
}

size_t file_send_progress(char* buf, size_t size) {
    return paced_progress(own.sending, {buf, size});
}

void file_send_reset() {
    own = {};
}
