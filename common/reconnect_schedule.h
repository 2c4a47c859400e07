// Reconnecting by itself: when a session ends without the user asking (the
// node closed it, the link died), the same host is tried again after 5 s,
// then 10, 20, ... up to 5 minutes between tries, until a try holds, the user
// steps in or the node refuses the login. The schedule and its stop rules are
// pure logic over a state with the time passed in (milliseconds on a clock
// that never steps); each client ties them to its connection, its clock and
// its timers (auto_reconnect.cpp).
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
inline constexpr int32_t RECONNECT_TAIL_BYTES = 64;

struct reconnect_schedule {
    bool waiting = false;          // a try is due at due_ms
    bool trying = false;           // the connect under way is a try
    int32_t host = -1;             // the host to try again; -1: none to go back to
    int32_t tries = 0;             // tries since the last steady session
    int32_t delay_s = 0;           // the length of the current wait
    int64_t due_ms = 0;            // when the next try is due
    int64_t session_start_ms = -1; // when the session now up connected; -1: none
    char tail[RECONNECT_TAIL_BYTES] = {};
    int32_t tail_len = 0;
};

// What the end of a session leads to.
enum class reconnect_after {
    nothing,       // Reconnect is off, the user ended it, or no host to go back to
    waiting,       // a try is scheduled
    login_refused, // the node's last words refused the login: no try
};

// What the schedule asks for at a moment.
enum class reconnect_step {
    none,      // nothing to do now
    try_now,   // connect to `host` again now (the try is counted)
    cancelled, // Reconnect was switched off while waiting
};

// The wait before the try that follows `tries` failed ones: first_s (at
// least 1) doubled each time, at most RECONNECT_MAX_DELAY_S.
[[nodiscard]] int32_t reconnect_delay(int32_t first_s, int32_t tries);
// Whether the text holds "login incorrect", in any letter case.
[[nodiscard]] bool login_refused_in(std::string_view text);

// Keeps the newest session text of the connection.
void reconnect_note_text(reconnect_schedule& st, std::string_view text);
// A connection (the user's or a try) is up at now_ms: any wait or try ends
// and the newest text starts empty.
void reconnect_connected(reconnect_schedule& st, int64_t now_ms);
// The session with `host` ended at now_ms; `asked` when the user ended it.
[[nodiscard]] reconnect_after reconnect_session_ended(reconnect_schedule& st, bool enabled,
                                                      bool asked, int32_t host, int32_t first_s,
                                                      int64_t now_ms);
// A try did not get a connection at now_ms: the next wait, longer, begins.
// Returns whether one was scheduled (not when Reconnect is off).
[[nodiscard]] bool reconnect_try_failed(reconnect_schedule& st, bool enabled, int32_t first_s,
                                        int64_t now_ms);
// The user disconnected, connected, or quit: no more tries. Returns whether a wait ended.
bool reconnect_stop(reconnect_schedule& st);
// What is due at now_ms.
[[nodiscard]] reconnect_step reconnect_poll(reconnect_schedule& st, bool enabled, int64_t now_ms);
// Whole seconds left before the next try (rounded up), or -1 when none is due.
[[nodiscard]] int32_t reconnect_seconds_left(const reconnect_schedule& st, int64_t now_ms);
