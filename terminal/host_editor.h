// The host editor dialog " Config Hosts ".
#pragma once

#include <cstddef>
#include <curses.h>
#include <cwchar>
#include <string_view>

// Opens the host editor; returns when it closes.
void host_editor();

inline constexpr int EDITOR_FIELDS = 5; // Host, Port, User, Pass, Name
inline constexpr int EDIT_BUF_BYTES = 100;
inline constexpr int FIELD_VIEW_COLS = 52; // columns a field's text is shown in
inline constexpr int EDITOR_ROWS = 18;
inline constexpr int EDITOR_COLS = 64;

// What the dialog keeps while it is open.
struct host_editor_state {
    int shown; // index of the shown entry of hosts
    int field; // current field, 0 to 4
    char buf[EDITOR_FIELDS][EDIT_BUF_BYTES];
    bool delete_refused;         // the last key asked to delete the connected host's entry
    bool delete_refused_waiting; // ... or the entry of a connect that waits
    mbstate_t typed;             // the bytes of a character typed so far, in the locale's encoding
};

enum class editor_action { stay, save, cancel };

// Opening: makes one empty entry when there are none, shows the connected
// host's entry (or entry 0) with the Host field current.
void host_editor_begin(host_editor_state& st);
// Handles one key; the table and the dialog's state change at once. save
// means store and write the settings file, cancel close without writing.
// Ctrl+N adds an entry, Ctrl+D deletes the shown one, Esc closes without
// saving, Enter and F1 save; every printable character is text. A character
// beyond ASCII comes as the bytes the terminal sends for it, one key each,
// and is typed when its last byte comes. The fields hold UTF-8.
[[nodiscard]] editor_action host_editor_key(host_editor_state& st, int key);

// The longest text that can be typed into a field, and the longest kept from
// the entry, in bytes; a character is typed whole or not at all.
[[nodiscard]] int field_typed_max(int field);
[[nodiscard]] int field_loaded_max(int field);

// The part of a field's text that a view of width columns shows: the bytes
// from start to end, taking cols columns. The current field's view follows
// its end, so that the cursor (behind the text) stays in it; the others show
// the start. masked counts one column per character, as the asterisks of the
// password take.
struct field_view {
    size_t start;
    size_t end;
    int cols;
};
[[nodiscard]] field_view field_view_of(std::string_view text, bool masked, bool current, int width);

// What the output pane says after a save: "Saved N host(s) to PATH." or
// "Settings not saved: REASON", each a line of its own.
int format_save_notice(char* buf, size_t size, bool saved, const char* reason);

// Draws the dialog's contents and places the cursor (nothing without a window).
void draw_host_editor(WINDOW* win, const host_editor_state& st);
