// The reconnect schedule tied to ZAVDorlink: the setting, the clock, a timer
// while a try is awaited, the countdown in the window title and a line in the
// output pane for every wait and every try.
#pragma once

// Session text from the node (the output pane's share of the stream).
void ReconnectNoteText(const char* data, int len);
// A connection is up and logged in.
void ReconnectConnected();
// Every end of a session; `asked` when the user's Disconnect ended it.
void ReconnectSessionEnded(bool asked);
// The user disconnects or connects: no more tries.
void ReconnectStop();
// A connect failed with `why` ("Connect Failed"). When it was a try, `why`
// goes to the output pane rather than into a message box, the next wait
// begins (unless Reconnect is off), and true is returned.
bool ReconnectTryFailed(const char* why);
// The first delay in seconds: 5, or 1 while the tests' hook
// ZAVDORLINK_TEST_RECONNECT_DELAY is set.
int ReconnectFirstDelay_s();
// How many real milliseconds a second of the schedule lasts: 1000, or what
// ZAVDORLINK_TEST_RECONNECT_DELAY sets (a hook for the tests only, 1 to
// 300000), so that the first wait, shown as 1 s, lasts that long and the
// waits after it double from there.
int ReconnectSecondMs();
// Back to the state at start: nothing scheduled, no timer.
void auto_reconnect_reset();
