// dorlink's reconnect by itself: the schedule of reconnect_schedule.h with its
// state, its clock and the hooks that report to it, each with its line in the
// output pane. The try that connects, and the user's stop that gives it up,
// are in auto_reconnect.h.
#pragma once

#include "reconnect_schedule.h"

#include <cstdint>

// The setting Reconnect of "[Session 1]": 1 to reconnect by itself, 0 not.
extern int32_t auto_reconnect;

// The process-wide schedule of dorlink.
extern reconnect_schedule reconnect;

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
// Whether a try is due now (it is then counted); a wait that Reconnect was
// switched off during ends here, and says so.
[[nodiscard]] bool reconnect_try_due();
// The user asked to disconnect or to connect: ends a wait, or stops counting
// on a try's connect; returns whether either was under way. Says nothing
// (auto_reconnect.h's reconnect_user_stop also gives the connect up, and says so).
bool reconnect_stop_tries();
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
