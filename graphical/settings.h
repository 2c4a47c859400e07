// The settings of ZAVDorlink in the shared settings file ~/.ZAVDorlink.ini:
// the host table, the monitor flags and the other integer keys of
// "[Session 1]", read at start and saved when the program ends.
#pragma once

#include "session_keys.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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
// Reconnect by itself after a session the user did not end: 1 on, 0 off.
extern std::int32_t Reconnect;
// Lines each pane keeps, as the key Scrollback (shared with dorlink) sets it,
// brought into 100 to 100,000; 0 when the file does not set it. Read only.
extern std::int32_t Scrollback;
inline constexpr std::int32_t ScrollbackMin = 100;
inline constexpr std::int32_t ScrollbackMax = 100000;

// Highlight=, Macro1= to Macro12= and Timestamps= of "Session 1", shared with
// dorlink: read with the other keys, and saved at exit where they differ from
// their defaults or the file holds them already.
extern session_keys SharedKeys;

// The window's geometry. Its position from the settings, used once at start-up:
extern int gx, gy;
// its position as the last configure event gave it, saved at exit:
extern int PosX, PosY;
// and its size: from the settings at start-up, the real size once the user
// closes the window.
extern int width, height;

// Reads the settings file: the integer keys and "Position" of "Session 1",
// and the host fields through a line scan of their own. A file that is not a
// regular file (a FIFO, a device, a directory) is not opened and counts as no
// file; one line on standard error says so.
void ReadConfig();
// Saves the integer keys, "Position" and "Scrollwin" when the program ends;
// every other line of the file stays as it is. A save that fails leaves the
// file as it was and says so in one line on standard error; returns whether
// it saved.
bool SaveConfig();
// Saves the four fields of host `index` as Host/Port/User/Pass with its number
// and reads the host fields again (the host dialog's OK); the integer settings
// and the window's geometry stay as they are in memory. A save that fails
// leaves the file as it was, returns false and tells why in `failure`.
inline constexpr int SaveFailureSize = 2 * ConfigPathSize + 256;
[[nodiscard]] bool SaveHost(int index, char (&failure)[SaveFailureSize]);
// Saves the keys shared with dorlink (Highlight, Macro1 to Macro12,
// Timestamps) as they are in memory, at once (the Macros dialog's OK): each
// where it is not at its default or the file holds it already; every other
// line stays as the file has it. False, with the reason in `failure`, when
// the file is left as it was.
[[nodiscard]] bool SaveSharedKeys(char (&failure)[SaveFailureSize]);
// What the last save said about the file's mode ("" when nothing): a file
// holding passwords that others could read is made 0600, and this says so.
[[nodiscard]] const char* settings_private_notice();
// Back to the state at start: empty hosts, every integer and the geometry 0.
void settings_reset();

// The largest settings file that is read and kept.
inline constexpr std::size_t SettingsFileMax = 1024 * 1024;

// One key of "Session 1" that a save sets, its value as the file holds it.
struct setting {
    const char* key;
    const char* value;
    bool add = true; // false: only a key the file holds already is set
    // An integer: a line whose value reads as the same number stays as it is.
    bool integer = false;
};

// The lines of a settings file's text that are not read: neither a group
// header, a key line nor a comment, or a key line before the first group
// (a byte-order mark before the first line is passed over). Returns how many
// there are, and stores the numbers of the first of them in `numbers`.
[[nodiscard]] int settings_ignored_lines(std::string_view text, std::span<int> numbers);
// The number of the first line that is not read; 0 when there is none.
[[nodiscard]] int settings_bad_line(std::string_view text);
// Takes the settings from the text of a settings file, as ReadConfig does.
void read_settings_text(std::string_view text);
// The text that the exit-time save and the host dialog's save for host
// `index` make of a settings file's `text`; false when it does not fit `out`.
[[nodiscard]] bool format_exit_save(std::string_view text, std::span<char> out, std::size_t& len);
[[nodiscard]] bool format_host_save(std::string_view text, int index, std::span<char> out,
                                    std::size_t& len);

// Forms the settings file's path: $HOME/.ZAVDorlink.ini, or the home directory
// of the password database when HOME is not set.
void config_path(char (&path)[ConfigPathSize]);
// Takes one line of the host line scan: Host3=... sets host 3's host field.
void scan_host_line(const char* line);
// Copies `value` into a field of `size` bytes, cut to size - 1 bytes without
// splitting a UTF-8 character.
void copy_field(char* field, int size, const char* value);
