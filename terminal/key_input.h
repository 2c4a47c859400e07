// The keyboard read in blocks. Curses reads one byte per read(), which makes
// a pasted megabyte a million tty wake-ups; here the keyboard is read in
// blocks of KEY_BLOCK_BYTES: the plain bytes (text and line ends) are taken
// directly, and everything from the first other byte on (an Esc sequence, a
// function key, Ctrl+A) is handed to curses through a pipe, from which it
// reads and decodes its keys as it would from the terminal.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr size_t KEY_BLOCK_BYTES = 4096;
// The longest start of an Esc sequence held back from one read for the next,
// and how long it waits for the rest.
inline constexpr size_t KEY_HELD_MAX = 16;
inline constexpr int KEY_HELD_WAIT_MS = 25;

// The count of leading bytes of data that are plain: printable ASCII, bytes
// 128 to 255 (a UTF-8 character's bytes come one at a time, as curses gives
// them), CR and LF.
[[nodiscard]] size_t key_plain_prefix(const unsigned char* data, size_t len);

// How many bytes at the end of data (the bytes for curses from one read) are
// the start of an Esc sequence that the read cut off: an Esc alone, Esc O,
// or Esc [ with no final byte yet; 0 when data ends with no such start.
// Those wait for the next read, so that curses gets the sequence whole.
[[nodiscard]] size_t key_cut_sequence(const unsigned char* data, size_t len);

// Makes the pipe; returns the stream that curses is to read its keys from
// (newterm's input), or nullptr when there is none (curses then reads the
// keyboard itself, and nothing here does anything).
FILE* key_input_start();
[[nodiscard]] bool key_input_active();

struct key_pump {
    int plain;   // plain bytes handed to take
    bool at_end; // the keyboard's read gave end of file or failed
};
// Reads what the keyboard has now, one block, without waiting. With take,
// and while curses holds nothing handed to it before, the leading plain bytes
// go to take(byte) one by one and the rest to curses; without take, or while
// curses still holds bytes, nothing is read unless take is absent and curses
// is empty (a dialog's key wait: everything goes to curses).
key_pump key_input_pump(void (*take)(int key));
// The start of an Esc sequence is held back for the next read: ask again soon.
[[nodiscard]] bool key_input_holds();
// Curses gave no key: it holds nothing that was handed to it.
void key_input_drained();
// Forgets the pipe's state (not the pipe).
void key_input_reset();
