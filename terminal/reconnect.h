// Reconnecting by itself: when a session ends without the user asking (the
// node closed it, the link died), the same host is tried again after 5 s,
// then 10, 20, ... up to 5 minutes between tries, until a try holds, the user
// steps in or the node refuses the login. The schedule and its stop rules are
// pure logic over a state with the time passed in (milliseconds on a clock
// that never steps); auto_reconnect.cpp ties them to the connection.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t RECONNECT_FIRST_DELAY_S = 5;
inline constexpr int32_t RECONNECT_MAX_DELAY_S = 300;
// A session that stayed up this long was a good one: the next wait starts
// again at the first delay. A shorter one counts as a failed try, so that a
// node that takes the connection and drops it at once is tried ever less often.
inline constexpr int64_t RECONNECT_STEADY_MS = 60'000;
// The newest session text kept to tell a refused login ("login incorrect").
inline constexpr int RECONNECT_TAIL_BYTES = 64;

// The setting Reconnect of "[Session 1]": 1 to reconnect by itself, 0 not.
extern int32_t auto_reconnect;

struct reconnect_state {
    bool waiting = false;       // a try is due at `due`
    int32_t host = -1;          // the host whose session ended; -1: none to go back to
    int32_t tries = 0;          // tries since the last steady session
    int32_t delay_s = 0;        // the length of the current wait
    int64_t due_ms = 0;         // when the next try is due
    int64_t session_start = -1; // when the session now up connected; -1: none
    char tail[RECONNECT_TAIL_BYTES];
    int32_t tail_len = 0;
};

// What the end of a session leads to.
enum class reconnect_after {
    nothing,       // Reconnect is off (or no host to go back to)
    waiting,       // a try is scheduled
    login_refused, // the node's last words refused the login: no try
};

// What the schedule asks for at a moment.
enum class reconnect_step {
    none,      // nothing to do now
    try_now,   // connect again now (the try is counted)
    cancelled, // Reconnect was switched off while waiting
};

// The wait before the try that follows `tries` failed ones: first_s doubled
// each time, at most RECONNECT_MAX_DELAY_S.
[[nodiscard]] int32_t reconnect_delay(int32_t first_s, int32_t tries);

// Keeps the newest session text of the connection.
void reconnect_note_text(reconnect_state& st, std::string_view text);
// Whether the text holds "login incorrect", in any letter case.
[[nodiscard]] bool login_refused_in(std::string_view text);

// A connection (the user's or a try) is up at now_ms: any wait ends and the
// newest text starts empty.
void reconnect_connected(reconnect_state& st, int64_t now_ms);
// The session with `host` ended without the user asking at now_ms.
[[nodiscard]] reconnect_after reconnect_session_ended(reconnect_state& st, bool enabled,
                                                      int32_t host, int32_t first_s,
                                                      int64_t now_ms);
// A try did not get a connection at now_ms: the next wait, longer, begins.
// Returns whether one was scheduled (not when Reconnect is off).
[[nodiscard]] bool reconnect_try_failed(reconnect_state& st, bool enabled, int32_t first_s,
                                        int64_t now_ms);
// The user disconnected, connected, or quit: no more tries. Returns whether a wait ended.
bool reconnect_stop(reconnect_state& st);
// What is due at now_ms.
[[nodiscard]] reconnect_step reconnect_poll(reconnect_state& st, bool enabled, int64_t now_ms);
// Whole seconds left before the next try (rounded up), or -1 when none is due.
[[nodiscard]] int32_t reconnect_seconds_left(const reconnect_state& st, int64_t now_ms);

// The process-wide schedule of dorlink, and its hooks into the connection
// (auto_reconnect.cpp): they read the clock and report in the output pane.
extern reconnect_state reconnect;

// Session text from the node (called by the stream splitter).
void reconnect_take_text(const unsigned char* text, int len);
// A connect has succeeded, or failed (called by the connection).
void reconnect_on_connect();
void reconnect_on_connect_failed();
// Whether a try's connect waits for the node's answer.
[[nodiscard]] bool reconnect_trying();
// The node closed the session or the link died (called once it is closed):
// schedules the next try and says so, or says why there is none.
void reconnect_on_close();
// The user asked to disconnect or to connect: ends a wait, or gives up a
// try's connect, and says so.
void reconnect_user_stop();
// Once per pass of the main loop: makes the try that is due.
void reconnect_run();
// The status line's text while a try is awaited, "Reconnecting in N s";
// nullptr when none is.
[[nodiscard]] const char* reconnect_status_text();
// The first delay in seconds: 5, or 1 while the tests' hook
// DORLINK_TEST_RECONNECT_DELAY is set.
[[nodiscard]] int32_t reconnect_first_delay();
// How many real milliseconds a second of the schedule lasts: 1000, or what
// DORLINK_TEST_RECONNECT_DELAY sets (a hook for the tests only, 1 to 300000),
// so that the first wait, shown as 1 s, lasts that long and the waits after
// it double from there.
[[nodiscard]] int32_t reconnect_second_ms();
// Real milliseconds until the schedule next needs the main loop (the shown
// count goes down or the try is due), or -1 while no try is awaited.
[[nodiscard]] int32_t reconnect_wake_ms();
// Back to the state at program start: Reconnect off, nothing scheduled.
void reconnect_reset();
