// Reconnecting by itself, in the window: the timer that runs while a try is
// awaited, the title that counts down to it, and the lines in the output pane.
#include "auto_reconnect.h"

#include "connection.h"
#include "panes.h"
#include "reconnect_schedule.h"
#include "session_events.h"
#include "settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>

namespace {

constexpr int TickMs = 200;
constexpr char TestDelayVar[] = "ZAVDORLINK_TEST_RECONNECT_DELAY";
constexpr long TestDelayMaxMs = RECONNECT_MAX_DELAY_S * 1000L;

// This module's own state; own = {} puts it back as at start.
struct own_state {
    reconnect_schedule Schedule{}; // the tries, their delays and the host they go to
    guint Timer;
    int ShownLeft = -1; // the seconds the title shows now
};
own_state own;

// The milliseconds the tests' hook gives, or 0 when it is not set (or not a
// number from 1 to TestDelayMaxMs).
int test_delay_ms() {
    const char* v = std::getenv(TestDelayVar);
    if (!v || !*v) return 0;
    char* end = nullptr;
    long ms = std::strtol(v, &end, 10);
    if (*end != '\0' || ms < 1 || ms > TestDelayMaxMs) return 0;
    return static_cast<int>(ms);
}

// The schedule's clock in its own milliseconds: the real ones, or, with the
// tests' hook set, seconds that each last the hook's milliseconds.
std::int64_t now_ms() {
    return g_get_monotonic_time() / 1000 * 1000 / ReconnectSecondMs();
}

bool enabled() {
    return Reconnect != 0;
}

void show_line(const char* text) {
    WritetoOutputWindow(text, static_cast<int>(std::strlen(text)));
}

// The end of the tries, in the menu, the pane and the title.
void show_cancelled() {
    session_report_change({session_change::reconnect_over, {}, false});
    show_line("Reconnect cancelled.\r");
    SetTitle("ZAVDorlink Version %s - Disconnected", VersionString);
}

void stop_timer() {
    if (own.Timer) g_source_remove(own.Timer);
    own.Timer = 0;
    own.ShownLeft = -1;
}

void show_countdown() {
    int left = reconnect_seconds_left(own.Schedule, now_ms());
    if (left == own.ShownLeft) return;
    own.ShownLeft = left;
    SetTitle("ZAVDorlink Version %s - Reconnecting in %d s", VersionString, left);
}

void try_now() {
    int h = own.Schedule.host;
    if (h < 0 || h >= HostCount) {
        reconnect_stop(own.Schedule);
        return;
    }
    char where[HostSize + PortSize + 8];
    format_host_address(where, Host[h], Port[h]);
    char line[sizeof where + 32];
    std::snprintf(line, sizeof line, "Reconnecting to %s (try %d)\r", where, own.Schedule.tries);
    show_line(line);
    CurrentHost = h;
    SetTitle("ZAVDorlink Version %s - Reconnecting (try %d)", VersionString, own.Schedule.tries);
    TCPConnect(Host[h], Port[h]);
}

gboolean tick(gpointer) {
    switch (reconnect_poll(own.Schedule, enabled(), now_ms())) {
    case reconnect_step::none: show_countdown(); return TRUE;
    case reconnect_step::cancelled:
        own.Timer = 0;
        own.ShownLeft = -1;
        show_cancelled();
        return FALSE;
    case reconnect_step::try_now: break;
    }
    own.Timer = 0;
    own.ShownLeft = -1;
    // The try's own failure starts the next wait, with its own timer.
    try_now();
    return FALSE;
}

void start_wait() {
    char line[48];
    std::snprintf(line, sizeof line, "Reconnecting in %d s...\r", own.Schedule.delay_s);
    show_line(line);
    stop_timer();
    show_countdown();
    // Disconnect stays at hand to end the wait.
    session_report_change({session_change::reconnect_waiting, {}, false});
    // The tick keeps its pace against the schedule's seconds.
    own.Timer = g_timeout_add(std::max(10, TickMs * ReconnectSecondMs() / 1000), tick, nullptr);
}

} // namespace

int ReconnectFirstDelay_s() {
    return test_delay_ms() > 0 ? 1 : RECONNECT_FIRST_DELAY_S;
}

int ReconnectSecondMs() {
    int ms = test_delay_ms();
    return ms > 0 ? ms : 1000;
}

void ReconnectNoteText(const char* data, int len) {
    if (len > 0)
        reconnect_note_text(own.Schedule, std::string_view(data, static_cast<std::size_t>(len)));
}

void ReconnectConnected() {
    stop_timer();
    reconnect_connected(own.Schedule, now_ms());
}

void ReconnectSessionEnded(bool asked) {
    switch (reconnect_session_ended(own.Schedule, enabled(), asked, CurrentHost,
                                    ReconnectFirstDelay_s(), now_ms())) {
    case reconnect_after::nothing: break;
    case reconnect_after::waiting: start_wait(); break;
    case reconnect_after::login_refused: show_line("Login refused: not reconnecting.\r"); break;
    }
}

void ReconnectStop() {
    bool was_waiting = own.Timer != 0;
    stop_timer();
    // A try's connect still under way is given up too.
    bool was_trying = own.Schedule.trying;
    if (was_trying) CancelConnect();
    if (reconnect_stop(own.Schedule) || was_waiting || was_trying) show_cancelled();
}

bool ReconnectTryFailed(const char* why) {
    if (!own.Schedule.trying) return false;
    char line[64];
    std::snprintf(line, sizeof line, "%s\r", why);
    show_line(line);
    if (reconnect_try_failed(own.Schedule, enabled(), ReconnectFirstDelay_s(), now_ms()))
        start_wait();
    return true;
}

void auto_reconnect_reset() {
    stop_timer();
    own = {};
}
