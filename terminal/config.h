// The settings file ~/.ZAVDorlink.ini and the legacy host list ~/.dorlinkrc.
#pragma once

#include <cstddef>

inline constexpr int CFG_PATH_BYTES = 4096;
extern char cfg_path[CFG_PATH_BYTES];

// Room for the longest settings text: every port renamed and four hosts with full fields.
inline constexpr int CONFIG_TEXT_BYTES = 8192;

// Reads the settings file, or the legacy host list when it cannot be opened.
// Shows nothing: what the user should know waits in config_notice().
void load_config();
// Lines for the output pane from the last load_config ("" when none): a
// settings file or host list that is not a regular file and was not read.
[[nodiscard]] const char* config_notice();
// Writes the whole settings file from the client state. Reports nothing.
// The old file stays whole until the new one is complete.
void save_config();
// The text that save_config writes; returns its length, or -1 when it does not fit.
int format_config(char* buf, size_t size);
