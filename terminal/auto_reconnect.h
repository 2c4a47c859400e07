// The reconnect try and its end by the user: connects again when the schedule
// says a try is due, and gives a try's connect up when the user steps in.
#pragma once

// Once per pass of the main loop: makes the try that is due. The keys stay
// free while it waits; its outcome comes back through reconnect_on_connect
// or reconnect_on_connect_failed (reconnect.h).
void reconnect_run();
// The user asked to disconnect or to connect: ends a wait, or gives up a
// try's connect, and says so.
void reconnect_user_stop();
