// dorlink's side of the reconnect schedule: its state, its clock, and the
// hooks that the connection, the stream splitter, the menu and the status
// line report to, each with its line in the output pane. The try itself,
// which connects, is in auto_reconnect.cpp.
#include "reconnect.h"

#include "client.h"
#include "colours.h"
#include "panes.h"

#include <cstdio>
#include <cstdlib>
#include <time.h>

int32_t auto_reconnect = 0;
reconnect_schedule reconnect;

namespace {

constexpr char TEST_DELAY_VAR[] = "DORLINK_TEST_RECONNECT_DELAY";
constexpr int32_t TEST_DELAY_MAX_MS = RECONNECT_MAX_DELAY_S * 1000;

// The milliseconds the tests' hook gives, or 0 when it is not set (or not a
// number from 1 to TEST_DELAY_MAX_MS).
int32_t test_delay_ms() {
    const char* v = getenv(TEST_DELAY_VAR);
    if (!v || !*v) return 0;
    char* end = nullptr;
    const long ms = strtol(v, &end, 10);
    if (*end != '\0' || ms < 1 || ms > TEST_DELAY_MAX_MS) return 0;
    return static_cast<int32_t>(ms);
}

// The schedule's clock in its own milliseconds: the real ones, or, with the
// tests' hook set, seconds that each last the hook's milliseconds.
int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const int64_t real = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    return real * 1000 / reconnect_second_ms();
}

bool enabled() {
    return auto_reconnect != 0;
}

void notice(const char* text) {
    out_notice(text, pair_attr(PAIR_YELLOW));
}

void say_waiting() {
    char line[64];
    snprintf(line, sizeof line, "Reconnecting in %d s...\n", reconnect.delay_s);
    notice(line);
}

} // namespace

int32_t reconnect_first_delay() {
    return test_delay_ms() > 0 ? 1 : RECONNECT_FIRST_DELAY_S;
}

int32_t reconnect_second_ms() {
    const int32_t ms = test_delay_ms();
    return ms > 0 ? ms : 1000;
}

int32_t reconnect_wake_ms() {
    if (!reconnect.waiting) return -1;
    const int64_t left = reconnect.due_ms - now_ms();
    if (left <= 0) return 0;
    // The shown count goes down at every whole second of the schedule.
    const int64_t to_next = (left - 1) % 1000 + 1;
    return static_cast<int32_t>(to_next * reconnect_second_ms() / 1000 + 1);
}

void reconnect_take_text(const unsigned char* text, int len) {
    if (len > 0)
        reconnect_note_text(reconnect, std::string_view(reinterpret_cast<const char*>(text),
                                                        static_cast<size_t>(len)));
}

void reconnect_on_connect() {
    reconnect_connected(reconnect, now_ms());
}

void reconnect_on_connect_failed() {
    if (!reconnect.trying) return;
    if (reconnect_try_failed(reconnect, enabled(), reconnect_first_delay(), now_ms()))
        say_waiting();
}

bool reconnect_trying() {
    return reconnect.trying;
}

void reconnect_on_close() {
    switch (reconnect_session_ended(reconnect, enabled(), false, current_host,
                                    reconnect_first_delay(), now_ms())) {
    case reconnect_after::nothing: break;
    case reconnect_after::waiting: say_waiting(); break;
    case reconnect_after::login_refused: notice("Login refused: not reconnecting.\n"); break;
    }
}

bool reconnect_try_due() {
    switch (reconnect_poll(reconnect, enabled(), now_ms())) {
    case reconnect_step::none: return false;
    case reconnect_step::cancelled: notice("Reconnect cancelled.\n"); return false;
    case reconnect_step::try_now: return true;
    }
    return false;
}

bool reconnect_stop_tries() {
    const bool was_trying = reconnect.trying;
    return reconnect_stop(reconnect) || was_trying;
}

const char* reconnect_status_text() {
    static char text[48];
    const int32_t left = reconnect_seconds_left(reconnect, now_ms());
    if (left < 0) return nullptr;
    snprintf(text, sizeof text, "Reconnecting in %d s", left);
    return text;
}

void reconnect_reset() {
    auto_reconnect = 0;
    reconnect = reconnect_schedule{};
}
