// Every piece of dorlink's process-wide state back as it is at program start.
#pragma once

// Resets each module: the windows are forgotten (deleting a curses screen
// frees them), an open socket and log are closed and no connect waits, the
// settings path is formed again on the next load or save, and the host table,
// monitor settings, input line and history, pane rings, port table (with the
// default port names, as main sets them first) and demultiplexer start empty;
// no search is open, no log is viewed, no reconnect is scheduled, no signal to
// end is noted and nothing is marked for drawing. The signal handlers and the
// end-of-program hook stay as they were set.
void dorlink_reset_all();
