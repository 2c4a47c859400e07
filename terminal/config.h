// The settings file ~/.ZAVDorlink.ini and the legacy host list ~/.dorlinkrc.
#pragma once

inline constexpr int CFG_PATH_BYTES = 4096;
extern char cfg_path[CFG_PATH_BYTES];

// Reads the settings file, or the legacy host list when it cannot be opened. Shows nothing.
void load_config();
// Writes the whole settings file from the client state. Reports nothing.
void save_config();
