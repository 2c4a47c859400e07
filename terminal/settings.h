// The settings file ~/.ZAVDorlink.ini and the legacy host list ~/.dorlinkrc.
#pragma once

#include <cstddef>

#include "session_keys.h"

inline constexpr int CFG_PATH_BYTES = 4096;
extern char cfg_path[CFG_PATH_BYTES];

// Highlight=, Macro1= to Macro12= and Timestamps= of "[Session 1]", shared
// with the graphical client; load_config sets them, save_config writes those
// that are not at their default.
extern session_keys shared_keys;

// Room for the longest settings text: every port renamed, four hosts with
// full fields, the highlight list and twelve macros of full length escaped.
inline constexpr int CONFIG_TEXT_BYTES = 65536;

// Reads the settings file, or the legacy host list when it cannot be opened.
// Without a home directory it reads neither. Shows nothing: what the user
// should know waits in settings_notice().
void load_config();
// Lines for the output pane from the last load_config ("" when none): a
// settings file or host list that is not a regular file and was not read, or
// a Scrollback written in digit groups ("100,000"), which keeps 500 lines.
[[nodiscard]] const char* settings_notice();
// Forgets the settings path and the notice, so that the next load or save
// forms the path again from HOME.
void settings_reset();
// What a save did: saved, or not and why (a short text for the user).
struct settings_save_result {
    bool saved;
    char reason[CFG_PATH_BYTES + 256];
    // The file held passwords and could be read by others: it is now 0600,
    // and `notice` says so.
    bool made_private;
    char notice[CFG_PATH_BYTES + 128];
};
// The largest old settings file that a save in place can put back.
inline constexpr int OLD_TEXT_BYTES = 1024 * 1024;
// Writes the whole settings file from the client state and tells whether it
// worked. The old file stays whole until the new one is complete; a FIFO, a
// device or a directory in its place is never written over, and neither is a
// link that another user owns.
[[nodiscard]] settings_save_result save_config();
// The directory that holds the settings file: HOME when it is set and not
// empty, otherwise the account's home directory from the password database
// (passwd_dir), otherwise none (nullptr).
[[nodiscard]] const char* choose_home(const char* home_env, const char* passwd_dir);
// The text that save_config writes; returns its length, or -1 when it does not fit.
int format_config(char* buf, size_t size);
