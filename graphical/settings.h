// The settings of ZAVDorlink in the shared settings file ~/.ZAVDorlink.ini:
// the host table, the monitor flags and the other integer keys of
// "[Session 1]", read at start and saved when the program ends.
#pragma once

#include <cstdint>

inline constexpr int HostCount = 4;
inline constexpr int HostSize = 100;
inline constexpr int PortSize = 10;
inline constexpr int UserNameSize = 80;
inline constexpr int PasswordSize = 80;
inline constexpr int MaxPortItems = 32;
inline constexpr int ConfigPathSize = 4096;
inline constexpr const char* SessionGroup = "Session 1";

// Hosts 1 to 4 at indices 0 to 3, each field NUL-terminated text.
extern char Host[HostCount][HostSize];
extern char Port[HostCount][PortSize];
extern char UserName[HostCount][UserNameSize];
extern char Password[HostCount][PasswordSize];

// The six values of the trace options command, in its order.
extern std::int32_t PortMask, mtxparam, MCOM, MonNODES, MONColour, muionly;
// The number of port items in the Monitor menu (0 to 32).
extern std::int32_t MonPorts;
// Stored only; nothing reads it.
extern std::int32_t ChatMode;
// Bells in the monitor pane.
extern std::int32_t Bells;
// The selected host, 0 to 3.
extern std::int32_t CurrentHost;

// The window's geometry. Its position from the settings, used once at start-up:
extern int gx, gy;
// its position as the last configure event gave it, saved at exit:
extern int PosX, PosY;
// and its size: from the settings at start-up, the real size once the user
// closes the window.
extern int width, height;

// Reads the settings file: the integer keys and "Position" through the
// key-file reader, the host fields through a line scan of their own.
void ReadConfig();
// Saves the integer keys, "Position" and "Scrollwin" when the program ends;
// every other group and key of the file stays.
void SaveConfig();
// Saves the four fields of host `index` as Host/Port/User/Pass with its number
// and reads the host fields again (the host dialog's OK); the integer settings
// and the window's geometry stay as they are in memory.
void SaveHost(int index);
// Back to the state at start: empty hosts, every integer and the geometry 0.
void settings_reset();

// Forms the settings file's path: $HOME/.ZAVDorlink.ini, or the home directory
// of the password database when HOME is not set.
void config_path(char (&path)[ConfigPathSize]);
// Takes one line of the host line scan: Host3=... sets host 3's host field.
void scan_host_line(const char* line);
// Copies `value` into a field of `size` bytes, cut to size - 1 bytes without
// splitting a UTF-8 character.
void copy_field(char* field, int size, const char* value);
