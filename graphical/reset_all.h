// Every piece of ZAVDorlink's process-wide state back as it is at start.
#pragma once

// Resets each module: no socket (an open one is closed) and no connect under
// way, nothing queued, empty pane writers and no hint, no menu bar, the
// settings and the window's geometry as before they are read, no window
// widgets, an empty entry history and no paste in hand, no reconnect scheduled,
// no highlight words or count, no macro items, no text being sent, no notice
// box and no notice in the title; and the window
// watches the session's changes, as it does from the start of zav_main. The
// widgets themselves are not destroyed.
void zav_reset_all();
