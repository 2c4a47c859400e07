// Reconnecting by itself: when a session ends without the user asking (the
// node closed it, the link died), the same host is tried again after 5 s,
// then 10, 20, ... up to 5 minutes between tries. The schedule and the rules
// that stop it are plain logic over a state with the time passed in
// (milliseconds on a clock that never steps); auto_reconnect.cpp ties them to
// the connection, the window title and the output pane.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int ReconnectFirstDelay = 5; // seconds
inline constexpr int ReconnectMaxDelay = 300; // seconds
// A session that stayed up this long starts the delays over; one that ends
// sooner counts as a failed try, so that a node that drops every connection
// at once is tried ever less often.
inline constexpr std::int64_t ReconnectSteadyMs = 60000;
// How much of the newest session text is kept to tell a refused login.
inline constexpr int ReconnectTailSize = 64;

struct reconnect_schedule {
    bool waiting = false; // a try is due at due_ms
    bool trying = false;  // the connect under way is a try
    int host = -1;        // the host to try again
    int tries = 0;        // tries since the last steady session
    int delay = 0;        // seconds of the current wait
    std::int64_t due_ms = 0;
    std::int64_t connected_ms = -1; // when the session now up began; -1: none
    char tail[ReconnectTailSize] = {};
    int tail_len = 0;
};

enum class end_outcome {
    none,    // Reconnect is off: nothing follows
    waiting, // a try is scheduled
    refused, // the node's last text refused the login: no try
};

enum class tick_outcome {
    none,      // nothing due
    connect,   // connect to `host` now (the try is counted)
    cancelled, // Reconnect was switched off during the wait
};

// The wait after `tries` failed tries: `first` seconds doubled each time, at
// most ReconnectMaxDelay.
[[nodiscard]] int reconnect_wait(int first, int tries);
// Whether `text` holds "login incorrect" in any letter case.
[[nodiscard]] bool says_login_incorrect(std::string_view text);

// Session text from the node: the newest of it is kept.
void schedule_note_text(reconnect_schedule& s, std::string_view text);
// A connection is up at now_ms (the user's or a try's).
void schedule_connected(reconnect_schedule& s, std::int64_t now_ms);
// The session with `host` has ended at now_ms; `asked` when the user disconnected.
[[nodiscard]] end_outcome schedule_session_end(reconnect_schedule& s, bool enabled, bool asked,
                                               int host, int first, std::int64_t now_ms);
// A try's connect failed at now_ms; returns whether the next wait began.
[[nodiscard]] bool schedule_try_failed(reconnect_schedule& s, bool enabled, int first,
                                       std::int64_t now_ms);
// The user disconnected, connected or quit; returns whether a wait ended.
bool schedule_stop(reconnect_schedule& s);
// What is due at now_ms.
[[nodiscard]] tick_outcome schedule_tick(reconnect_schedule& s, bool enabled, std::int64_t now_ms);
// Whole seconds to the next try, rounded up; -1 when none is due.
[[nodiscard]] int schedule_seconds_left(const reconnect_schedule& s, std::int64_t now_ms);
