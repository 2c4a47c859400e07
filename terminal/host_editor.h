// The host editor dialog " Config Hosts ".
#pragma once

#include <curses.h>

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
    bool delete_refused; // the last key asked to delete the connected host's entry
};

enum class editor_action { stay, save, cancel };

// Opening: makes one empty entry when there are none, shows the connected
// host's entry (or entry 0) with the Host field current.
void host_editor_begin(host_editor_state& st);
// Handles one key; the table and the dialog's state change at once. save
// means store and write the settings file, cancel close without writing.
[[nodiscard]] editor_action host_editor_key(host_editor_state& st, int key);

// The longest text that can be typed into a field, and the longest kept from the entry.
[[nodiscard]] int field_typed_max(int field);
[[nodiscard]] int field_loaded_max(int field);
// The first character of a field's text that is shown in a view of width
// columns: the current field's view follows its end, so the cursor stays in it.
[[nodiscard]] int field_view_start(int len, bool current, int width);

// Draws the dialog's contents and places the cursor (nothing without a window).
void draw_host_editor(WINDOW* win, const host_editor_state& st);
