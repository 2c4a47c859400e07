// Ending the program when its terminal ends or a signal asks for it: the
// connection is closed, the log too, the terminal restored, and the reason
// goes to standard error with exit status 1.
#pragma once

#include <curses.h>

// SIGHUP, SIGTERM and SIGINT only set a flag; the main loop, the dialogs' key
// wait and the connect wait look at it. Installed before curses starts, so
// that curses keeps them.
void end_signals_install();
// The signal that asked the program to end, or 0.
[[nodiscard]] int end_signal_pending();
// The one-line reason for ending after the signal signo, or after the end of
// keyboard input when signo is 0.
[[nodiscard]] const char* end_reason(int signo);
// Whether fd reports input or a hang-up at once, as it does at end of file.
[[nodiscard]] bool keyboard_at_end(int fd);

// What end_program closes first (the connection and the session log): set
// once by main, as those modules stand above this one.
void program_end_closes(void (*close)());

// Closes what program_end_closes named, restores the terminal, writes
// "dorlink: REASON" to standard error and exits with status 1.
[[noreturn]] void end_program(const char* reason);
// Ends the program when a signal has asked for it.
void end_if_asked();

// Reads one key from a window in blocking mode, but ends the program when a
// signal asks for it or the keyboard's input has ended instead of waiting for
// ever or returning no key again and again.
int end_aware_key(WINDOW* win);

// Forgets a signal that was noted (the installed handlers stay).
void program_end_reset();
