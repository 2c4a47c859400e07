// Reading and saving ~/.ZAVDorlink.ini. The file is read line by line; a save
// keeps the file's text as it stands and rewrites only the lines of the keys
// that it sets, so that every other line, the terminal client's included,
// stays byte for byte. The new text goes to a new file beside the old one,
// which is renamed over it once complete.
#include "settings.h"

#include "atomic_save.h"
#include "display_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <iterator>
#include <pwd.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

char Host[HostCount][HostSize];
char Port[HostCount][PortSize];
char UserName[HostCount][UserNameSize];
char Password[HostCount][PasswordSize];

std::int32_t PortMask, mtxparam, MCOM, MonNODES, MONColour, muionly;
std::int32_t MonPorts, ChatMode, Bells, CurrentHost, Reconnect, Scrollback;

session_keys SharedKeys;

int gx, gy;
int PosX, PosY;
int width, height;

void unescape_value(const char* value, char* out, std::size_t size);

namespace {

// The file as last read, and the text a save makes of it. A save adds at most
// the keys it sets, each well under a kilobyte.
char file_text[SettingsFileMax];
char saved_text[SettingsFileMax + 65536];
// What the last save did to the file's mode, "" when nothing.
char private_notice[ConfigPathSize + 128];

// One line of the file: its text without the line end, and the line end
// ("\n", "\r\n", or on a last line without a line feed "\r" or nothing).
struct text_line {
    std::string_view text;
    std::string_view end;
};

// Splits off the first line of `rest`.
text_line next_line(std::string_view& rest) {
    std::size_t lf = rest.find('\n');
    std::size_t len = lf == std::string_view::npos ? rest.size() : lf;
    std::size_t end_len = lf == std::string_view::npos ? 0 : 1;
    if (len > 0 && rest[len - 1] == '\r') {
        --len;
        ++end_len;
    }
    text_line l{rest.substr(0, len), rest.substr(len, end_len)};
    rest.remove_prefix(len + end_len);
    return l;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view skip_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim_trailing_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// A byte-order mark that an editor may put before the first line.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string_view without_bom(std::string_view text) {
    if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
    return text;
}

enum class line_kind { comment, group, key, bad };

// What one line is: blank or a comment ("#" or ";"), a group header "[name]",
// a key line "key=value" (blanks around the key and before the value are not
// part of them), or none of these. Blanks before any of them are allowed.
struct parsed_line {
    line_kind kind;
    std::string_view name; // the group's name or the key
    std::string_view value;
};

parsed_line parse_line(std::string_view line) {
    std::string_view s = skip_blanks(line);
    if (s.empty() || s.front() == '#' || s.front() == ';') return {line_kind::comment, {}, {}};
    if (s.front() == '[') {
        std::size_t close = s.find(']');
        if (close == std::string_view::npos || close == 1) return {line_kind::bad, {}, {}};
        std::string_view name = s.substr(1, close - 1);
        if (name.find('[') != std::string_view::npos) return {line_kind::bad, {}, {}};
        // Blanks may follow, and a remark after them.
        std::string_view rest = skip_blanks(s.substr(close + 1));
        if (!rest.empty() && rest.front() != '#' && rest.front() != ';')
            return {line_kind::bad, {}, {}};
        return {line_kind::group, name, {}};
    }
    std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) return {line_kind::bad, {}, {}};
    std::string_view key = trim_trailing_blanks(s.substr(0, eq));
    if (key.empty()) return {line_kind::bad, {}, {}};
    return {line_kind::key, key, skip_blanks(s.substr(eq + 1))};
}

// The last value of `key` in the group "Session 1" (a group that stands in the
// file twice counts as one), or false when there is none.
bool session_value(std::string_view text, std::string_view key, std::string_view& value) {
    bool in_session = false, found = false;
    while (!text.empty()) {
        parsed_line p = parse_line(next_line(text).text);
        if (p.kind == line_kind::group) in_session = p.name == SessionGroup;
        if (p.kind == line_kind::key && in_session && p.name == key) {
            value = p.value;
            found = true;
        }
    }
    return found;
}

// Reads an integer value as the key-file reader did: an optional sign and
// decimal digits within 32 bits, which may be followed by a blank and then
// anything (a remark such as "5 # ports 1 and 3"). False for anything else.
bool parse_integer(std::string_view v, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    if (i == v.size() || v[i] < '0' || v[i] > '9') return false;
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > static_cast<long long>(INT32_MAX) + 1) return false;
    }
    if (i < v.size() && !is_blank(v[i]) && v[i] != '\r' && v[i] != '\v' && v[i] != '\f')
        return false;
    if (negative) n = -n;
    if (n > INT32_MAX || n < INT32_MIN) return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

// An integer key of "Session 1"; a missing key, or one that is not a number, reads as 0.
std::int32_t integer_value(std::string_view text, const char* key) {
    std::string_view v;
    std::int32_t n = 0;
    if (!session_value(text, key, v) || !parse_integer(v, n)) return 0;
    return n;
}

// Reads one decimal number as scanf's %d does (blanks, a sign, digits), kept
// within the range of an int. Returns the position after it, or null when
// there are no digits.
const char* scan_int(const char* s, int& value) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    if (*s < '0' || *s > '9') return nullptr;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v <= INT_MAX) v = v * 10 + (*s - '0');
    if (negative) v = -v;
    value = static_cast<int>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
    return s;
}

// The window's position and size as "Position" holds them.
struct geometry {
    int x, y, width, height;
};

// "%d,%d,%d,%d": each number found replaces its variable, the scan stops at the first mismatch.
void scan_position(const char* text, geometry& g) {
    int* targets[] = {&g.x, &g.y, &g.width, &g.height};
    const char* s = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*s != ',') return;
            ++s;
        }
        int v;
        s = scan_int(s, v);
        if (!s) return;
        *targets[i] = v;
    }
}

// The number that starts at a host line's fifth character, as atoi reads it.
int host_number(const char* s) {
    int v = 0;
    return scan_int(s, v) ? v : 0;
}

// Takes "Position" into `g`. Nothing is printed: standard output stays quiet
// at start, since it ends up in the desktop session's log.
void read_position(std::string_view text, geometry& g) {
    std::string_view v;
    if (!session_value(text, "Position", v)) return;
    char raw[1024], position[1024];
    std::snprintf(raw, sizeof raw, "%.*s", static_cast<int>(v.size()), v.data());
    unescape_value(raw, position, sizeof position);
    scan_position(position, g);
}

// Whether a number is written in digit groups ("100,000", "100.000",
// "100'000", "100_000", "100 000"): digits, a separator, and a digit again.
bool digit_groups(std::string_view v) {
    std::size_t i = 0;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    if (i == digits || i + 1 >= v.size()) return false;
    const char sep = v[i], next = v[i + 1];
    return (sep == ',' || sep == '.' || sep == '\'' || sep == '_' || sep == ' ') && next >= '0' &&
           next <= '9';
}

// The integer keys, brought into the range that the tables allow.
void read_integer_keys(std::string_view text) {
    PortMask = integer_value(text, "PortMask");
    Bells = integer_value(text, "Bells");
    MCOM = integer_value(text, "MCOM");
    MONColour = integer_value(text, "MONColour");
    MonNODES = integer_value(text, "MonNODES");
    MonPorts = integer_value(text, "MonPorts");
    ChatMode = integer_value(text, "ChatMode");
    CurrentHost = integer_value(text, "CurrentHost");
    mtxparam = integer_value(text, "MTX");
    muionly = integer_value(text, "MUIONLY");
    Reconnect = integer_value(text, "Reconnect") != 0;
    std::string_view scrollback;
    // A number in digit groups ("100,000") is no number: the panes keep
    // their own bound rather than the 100 lines that 0 would be raised to.
    Scrollback = session_value(text, "Scrollback", scrollback) && !digit_groups(scrollback)
                     ? std::clamp(integer_value(text, "Scrollback"), ScrollbackMin, ScrollbackMax)
                     : 0;
    // Out-of-range values from the file must not index outside the tables.
    if (CurrentHost < 0 || CurrentHost >= HostCount) CurrentHost = 0;
    if (MonPorts < 0) MonPorts = 0;
    if (MonPorts > MaxPortItems) MonPorts = MaxPortItems;
}

// The shared keys of "Session 1"; the last line of a key counts.
void read_shared_keys(std::string_view text) {
    session_keys_reset(SharedKeys);
    bool in_session = false;
    while (!text.empty()) {
        parsed_line p = parse_line(next_line(text).text);
        if (p.kind == line_kind::group) in_session = p.name == SessionGroup;
        if (p.kind == line_kind::key && in_session) session_keys_take(SharedKeys, p.name, p.value);
    }
}

// The host line scan goes by pieces of at most 1023 bytes: a longer line is
// taken as several, each piece a line of its own. A NUL ends a piece's text.
void scan_host_lines(std::string_view text) {
    char line[1024];
    while (!text.empty()) {
        std::size_t n = text.find('\n');
        n = n == std::string_view::npos ? text.size() : n + 1;
        if (n > sizeof line - 1) n = sizeof line - 1;
        std::memcpy(line, text.data(), n);
        line[n] = '\0';
        text.remove_prefix(n);
        std::size_t len = std::strlen(line);
        if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
        if (len > 0 && line[len - 1] == '\r') line[--len] = '\0';
        scan_host_line(line);
    }
}

enum class read_result { read, missing, not_regular, unreadable, too_large };

// Reads the regular file at `path` into file_text. Anything else (a FIFO, a
// device, a directory) is not opened, or is closed unread when it has taken
// the file's place since the check; a FIFO never blocks the open.
read_result read_file_text(const char* path, std::size_t& len, int& error) {
    len = 0;
    error = 0;
    struct stat st;
    if (stat(path, &st) != 0) {
        error = errno;
        return errno == ENOENT ? read_result::missing : read_result::unreadable;
    }
    if (!S_ISREG(st.st_mode)) return read_result::not_regular;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return errno == ENOENT ? read_result::missing : read_result::unreadable;
    }
    read_result r = read_result::read;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) r = read_result::not_regular;
    while (r == read_result::read) {
        if (len == sizeof file_text) {
            char probe;
            ssize_t more = read(fd, &probe, 1);
            if (more < 0 && errno == EINTR) continue;
            if (more != 0) r = more < 0 ? read_result::unreadable : read_result::too_large;
            error = more < 0 ? errno : 0;
            break;
        }
        ssize_t n = read(fd, file_text + len, sizeof file_text - len);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            r = read_result::unreadable;
        }
        if (n <= 0) break;
        len += static_cast<std::size_t>(n);
    }
    close(fd);
    if (r != read_result::read) len = 0;
    return r;
}

bool write_all(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// Keeps `text`, the content of a file with lines that are not read, in a
// file next to it whose name says so, and stores that name in `copy`. One
// copy at most, the first: a later save finds it there and makes none (it
// keeps those lines as it keeps every other line), and `copy` is then empty.
bool keep_unreadable_copy(const char* path, std::string_view text,
                          char (&copy)[ConfigPathSize + 32]) {
    std::snprintf(copy, sizeof copy, "%s.unparsable", path);
    int out = open(copy, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const bool kept_before = errno == EEXIST;
        copy[0] = '\0';
        return kept_before;
    }
    bool ok = write_all(out, text.data(), text.size()) && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    if (!ok) unlink(copy); // no half copy is left behind
    return ok;
}

// The text that a save writes, built in a fixed buffer.
struct text_out {
    char* buf;
    std::size_t size, len;
    bool overflow;
    void put(std::string_view s) {
        if (s.size() > size - len) {
            overflow = true;
            return;
        }
        std::memcpy(buf + len, s.data(), s.size());
        len += s.size();
    }
    void put_key(const setting& k, std::string_view end) {
        put(k.key);
        put("=");
        put(k.value);
        put(end);
    }
};

// Whether a key line's value already reads as the value a save sets, so
// that the user's line stays as it stands ("PortMask=5 # ports 1 and 3").
bool same_value(const setting& k, std::string_view value) {
    if (!k.integer) return value == k.value;
    std::int32_t old_n = 0, new_n = 0;
    return parse_integer(value, old_n) && parse_integer(k.value, new_n) && old_n == new_n;
}

// Writes a save's text into `out`: the configured `text` in which every line
// of a key in `keys` in the group "Session 1" now holds its new value (with its
// own line end), and the keys the group lacks follow its last key line (or
// its header), in the order given; without the group, it is added at the end.
// Every other line is copied as it stands.
bool merge_lines(std::string_view text, std::span<const setting> keys, text_out& o);

// The byte-order mark, when the file has one, stays before the first line.
bool merge(std::string_view text, std::span<const setting> keys, std::span<char> out,
           std::size_t& len) {
    text_out o{out.data(), out.size(), 0, false};
    if (text.starts_with(ByteOrderMark)) o.put(ByteOrderMark);
    const bool fits = merge_lines(without_bom(text), keys, o);
    len = o.len;
    return fits && !o.overflow;
}

bool merge_lines(std::string_view text, std::span<const setting> keys, text_out& o) {
    // Where the missing keys go: after the last key line or header of the
    // last "Session 1" group; and which keys the group holds.
    bool present[32] = {};
    if (keys.size() > std::size(present)) return false;
    std::size_t anchor = std::string_view::npos;
    std::string_view anchor_end = "\n";
    bool in_session = false;
    for (std::string_view rest = text; !rest.empty();) {
        text_line l = next_line(rest);
        parsed_line p = parse_line(l.text);
        std::size_t after = text.size() - rest.size();
        if (p.kind == line_kind::group) in_session = p.name == SessionGroup;
        if (in_session && (p.kind == line_kind::group || p.kind == line_kind::key)) {
            anchor = after;
            if (!l.end.empty() && l.end.back() == '\n') anchor_end = l.end;
        }
        if (in_session && p.kind == line_kind::key)
            for (std::size_t i = 0; i < keys.size(); ++i)
                if (p.name == keys[i].key) present[i] = true;
    }

    const std::size_t start = o.len;
    bool adds_any = false;
    for (std::size_t i = 0; i < keys.size(); ++i)
        adds_any = adds_any || (!present[i] && keys[i].add);
    auto put_missing = [&](std::string_view end) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (!present[i] && keys[i].add) o.put_key(keys[i], end);
    };
    in_session = false;
    for (std::string_view rest = text; !rest.empty();) {
        text_line l = next_line(rest);
        parsed_line p = parse_line(l.text);
        if (p.kind == line_kind::group) in_session = p.name == SessionGroup;
        const setting* k = nullptr;
        if (in_session && p.kind == line_kind::key)
            for (const setting& s : keys)
                if (p.name == s.key) k = &s;
        if (k && !same_value(*k, p.value))
            o.put_key(*k, l.end);
        else {
            o.put(l.text);
            o.put(l.end);
        }
        if (text.size() - rest.size() == anchor && adds_any) {
            // The file's last line had no line end: the added keys need one.
            if (l.end.empty() || l.end.back() != '\n') o.put("\n");
            put_missing(anchor_end);
        }
    }
    if (anchor == std::string_view::npos) {
        // A new group, set off from the one before by an empty line.
        if (o.len > start && o.buf[o.len - 1] != '\n') o.put("\n");
        if (o.len > start && !(o.len >= start + 2 && o.buf[o.len - 2] == '\n')) o.put("\n");
        o.put("[");
        o.put(SessionGroup);
        o.put("]\n");
        put_missing("\n");
    }
    return !o.overflow;
}

// Writes `value` as the key-file writer has always escaped text: a backslash
// doubled, the blanks and tabs that lead the value as \s and \t, and tabs,
// line feeds and carriage returns as \t, \n and \r.
void escape_value(const char* value, char* out, std::size_t size) {
    std::size_t n = 0;
    bool leading = true;
    for (const char* s = value; *s; ++s) {
        char pair = 0;
        switch (*s) {
        case '\\': pair = '\\'; break;
        case '\n': pair = 'n'; break;
        case '\r': pair = 'r'; break;
        case '\t': pair = 't'; break;
        case ' ': pair = leading ? 's' : 0; break;
        default: break;
        }
        if (*s != ' ' && *s != '\t') leading = false;
        if (n + (pair ? 2 : 1) >= size) break;
        if (pair) {
            out[n++] = '\\';
            out[n++] = pair;
        } else
            out[n++] = *s;
    }
    out[n] = '\0';
}

// Saves `keys` into the settings file. Returns false with the reason in
// `failure` when the file is left as it was.
// Whether a save's text holds a password: a Pass key, or the terminal
// client's Password key, with a value.
bool holds_password(std::string_view text) {
    while (!text.empty()) {
        parsed_line p = parse_line(next_line(text).text);
        if (p.kind == line_kind::key && p.name.starts_with("Pass") && !p.value.empty()) return true;
    }
    return false;
}

bool save_settings(std::span<const setting> keys, std::size_t& len,
                   char (&failure)[SaveFailureSize]) {
    private_notice[0] = '\0';
    char path[ConfigPathSize];
    config_path(path);
    static atomic_save save;
    if (!save_resolve(save, path)) {
        if (save.status == save_status::link_not_owned)
            save_link_refusal(save, failure, sizeof failure);
        else if (save.status == save_status::not_regular)
            std::snprintf(failure, sizeof failure, "%s is not a regular file", save.target);
        else
            std::snprintf(failure, sizeof failure, "%s: its symbolic links cannot be followed",
                          path);
        return false;
    }
    const char* target = save.target;
    std::size_t old_len = 0;
    int error = 0;
    switch (read_file_text(target, old_len, error)) {
    case read_result::read:
    case read_result::missing: break;
    case read_result::not_regular:
        std::snprintf(failure, sizeof failure, "%s is not a regular file", target);
        return false;
    case read_result::unreadable:
        std::snprintf(failure, sizeof failure, "%s cannot be read (%s)", target,
                      std::strerror(error));
        return false;
    case read_result::too_large:
        std::snprintf(failure, sizeof failure, "%s is larger than %zu bytes", target,
                      sizeof file_text);
        return false;
    }
    std::string_view old(file_text, old_len);
    if (int bad = settings_bad_line(old)) {
        char copy[ConfigPathSize + 32];
        if (!keep_unreadable_copy(target, old, copy)) {
            std::snprintf(failure, sizeof failure,
                          "%s has lines that are not read (line %d the first) and no copy of it "
                          "could be made",
                          target, bad);
            return false;
        }
        if (copy[0])
            std::fprintf(stderr,
                         "ZAVDorlink: %s has lines that are not read (line %d the first); a copy "
                         "of it as it was is kept in %s\n",
                         target, bad, copy);
    }
    // The next start reads no file larger than this: such a file is never written.
    if (!merge(old, keys, saved_text, len) || len > SettingsFileMax) {
        std::snprintf(failure, sizeof failure,
                      "the settings would be larger than %zu bytes, which the next start does "
                      "not read",
                      SettingsFileMax);
        return false;
    }
    // The old text is in file_text no longer once merged: a save in place
    // reads it again there, to put it back should the write fail.
    const std::string_view text(saved_text, len);
    if (!save_replace(save, text, holds_password(text), file_text)) {
        std::snprintf(failure, sizeof failure, "%s: %s", target, std::strerror(save.error));
        return false;
    }
    if (save.made_private) {
        save_private_notice(save, private_notice, sizeof private_notice);
        std::fprintf(stderr, "ZAVDorlink: %s\n", private_notice);
    }
    return true;
}

// The keys of the exit-time save, in the order in which missing ones are added.
// The keys shared with dorlink as a save sets them: each added only when not
// at its default, and kept up to date where the file holds it already.
void make_shared_keys(std::span<session_key_line, SESSION_KEY_COUNT> lines,
                      std::span<setting> keys) {
    session_keys_lines(SharedKeys, lines);
    for (int i = 0; i < SESSION_KEY_COUNT; ++i) {
        const session_key_line& k = lines[i];
        keys[i] = {k.key.data(), k.value.data(), !k.is_default, i == SESSION_KEY_COUNT - 1};
    }
}

struct exit_keys {
    char numbers[10][16];
    char position[64];
    session_key_line shared[SESSION_KEY_COUNT];
    setting keys[13 + SESSION_KEY_COUNT];
};

void make_exit_keys(exit_keys& e) {
    const struct {
        const char* key;
        std::int32_t value;
    } ints[] = {{"MTX", mtxparam},        {"MCOM", MCOM},         {"MonNODES", MonNODES},
                {"ChatMode", ChatMode},   {"Bells", Bells},       {"CurrentHost", CurrentHost},
                {"MONColour", MONColour}, {"MonPorts", MonPorts}, {"PortMask", PortMask},
                {"MUIONLY", muionly}};
    static_assert(std::size(ints) == std::size(exit_keys{}.numbers));
    for (std::size_t i = 0; i < std::size(ints); ++i) {
        std::snprintf(e.numbers[i], sizeof e.numbers[i], "%d", ints[i].value);
        e.keys[i] = {ints[i].key, e.numbers[i], true, true};
    }
    std::snprintf(e.position, sizeof e.position, "%d,%d,%d,%d", PosX, PosY, width, height);
    e.keys[10] = {"Position", e.position};
    e.keys[11] = {"Scrollwin", "0,0"};
    // Written when on, and kept up to date where the file has it already, so
    // that a file that never had it is saved as before.
    e.keys[12] = {"Reconnect", Reconnect ? "1" : "0", Reconnect != 0, true};
    // The same for the shared keys: added only when not at their default.
    make_shared_keys(e.shared, std::span(e.keys).subspan(13));
}

// The keys of host `index`'s save, its values escaped.
struct host_keys {
    char names[4][16];
    char values[4][HostSize * 2 + 1];
    setting keys[4];
};

void make_host_keys(int index, host_keys& h) {
    const struct {
        const char* prefix;
        const char* value;
    } fields[] = {{"Host", Host[index]},
                  {"Port", Port[index]},
                  {"User", UserName[index]},
                  {"Pass", Password[index]}};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(h.names[i], sizeof h.names[i], "%s%d", fields[i].prefix, index + 1);
        escape_value(fields[i].value, h.values[i], sizeof h.values[i]);
        h.keys[i] = {h.names[i], h.values[i]};
    }
}

} // namespace

int settings_ignored_lines(std::string_view text, std::span<int> numbers) {
    text = without_bom(text);
    bool in_group = false;
    int number = 0, count = 0;
    while (!text.empty()) {
        ++number;
        parsed_line p = parse_line(next_line(text).text);
        if (p.kind == line_kind::bad || (p.kind == line_kind::key && !in_group)) {
            if (static_cast<std::size_t>(count) < numbers.size()) numbers[count] = number;
            ++count;
        }
        if (p.kind == line_kind::group) in_group = true;
    }
    return count;
}

int settings_bad_line(std::string_view text) {
    int first = 0;
    return settings_ignored_lines(text, std::span(&first, 1)) ? first : 0;
}

void read_settings_text(std::string_view text) {
    // Every line that can be read counts: a line that is no group, key or
    // comment, and a key before the first group, are passed over. The host
    // line scan goes by its own rule, and ignores the file's syntax.
    const std::string_view keys = without_bom(text);
    geometry g{gx, gy, width, height};
    read_position(keys, g);
    gx = g.x;
    gy = g.y;
    width = g.width;
    height = g.height;
    read_integer_keys(keys);
    read_shared_keys(keys);
    scan_host_lines(text);
}

bool format_exit_save(std::string_view text, std::span<char> out, std::size_t& len) {
    exit_keys e;
    make_exit_keys(e);
    return merge(text, e.keys, out, len);
}

bool format_host_save(std::string_view text, int index, std::span<char> out, std::size_t& len) {
    if (index < 0 || index >= HostCount) return false;
    host_keys h;
    make_host_keys(index, h);
    return merge(text, h.keys, out, len);
}

void copy_field(char* field, int size, const char* value) {
    auto text = std::span(reinterpret_cast<const unsigned char*>(value), std::strlen(value));
    std::size_t n = utf8_safe_cut(text, static_cast<std::size_t>(size - 1));
    std::memcpy(field, value, n);
    field[n] = '\0';
}

void config_path(char (&path)[ConfigPathSize]) {
    const char* home = std::getenv("HOME");
    if (!home) {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : ".";
    }
    std::snprintf(path, sizeof path, "%s/%s", home, ".ZAVDorlink.ini");
}

// Undoes the escapes that the key-file writer puts into a value (a backslash
// written as two, a leading blank as \s, control characters as \n \t \r),
// so that a password holding a backslash reads back as it was typed and
// does not double with every save. Any other backslash stays as it stands.
void unescape_value(const char* value, char* out, std::size_t size) {
    std::size_t n = 0;
    for (const char* s = value; *s && n + 1 < size; s++) {
        char c = *s;
        if (c == '\\' && s[1]) {
            switch (s[1]) {
            case '\\':
                c = '\\';
                s++;
                break;
            case 's':
                c = ' ';
                s++;
                break;
            case 'n':
                c = '\n';
                s++;
                break;
            case 't':
                c = '\t';
                s++;
                break;
            case 'r':
                c = '\r';
                s++;
                break;
            default: break;
            }
        }
        out[n++] = c;
    }
    out[n] = '\0';
}

void scan_host_line(const char* line) {
    if (std::strlen(line) < 4) return;
    int n = host_number(line + 4);
    if (n < 1 || n > HostCount) return;
    char unescaped[1024];
    unescape_value(std::strlen(line) >= 7 ? line + 6 : "", unescaped, sizeof unescaped);
    const char* value = unescaped;
    int i = n - 1;
    if (std::strncmp(line, "Host", 4) == 0)
        copy_field(Host[i], HostSize, value);
    else if (std::strncmp(line, "Port", 4) == 0)
        copy_field(Port[i], PortSize, value);
    else if (std::strncmp(line, "User", 4) == 0)
        copy_field(UserName[i], UserNameSize, value);
    else if (std::strncmp(line, "Pass", 4) == 0)
        copy_field(Password[i], PasswordSize, value);
}

// Names the lines of the file that are not read, by number, in one line on
// standard error.
void report_ignored_lines(const char* path, std::string_view text) {
    int numbers[20];
    const int count = settings_ignored_lines(text, numbers);
    if (count == 0) return;
    char list[256] = "";
    std::size_t used = 0;
    const int shown = std::min(count, static_cast<int>(std::size(numbers)));
    for (int i = 0; i < shown; ++i)
        used += static_cast<std::size_t>(
            std::snprintf(list + used, sizeof list - used, "%s%d", i == 0 ? "" : ", ", numbers[i]));
    if (count > shown)
        std::snprintf(list + used, sizeof list - used, " and %d more", count - shown);
    std::fprintf(stderr,
                 "ZAVDorlink: %s: ignored line%s %s (neither a group, a key nor a comment, or a "
                 "key before the first group)\n",
                 path, count == 1 ? "" : "s", list);
}

void ReadConfig() {
    char path[ConfigPathSize];
    config_path(path);
    std::size_t len = 0;
    int error = 0;
    read_result r = read_file_text(path, len, error);
    if (r == read_result::not_regular)
        std::fprintf(
            stderr, "ZAVDorlink: %s is not a regular file; it is not read and not written\n", path);
    else if (r == read_result::too_large)
        std::fprintf(stderr, "ZAVDorlink: %s is larger than %zu bytes; it is not read\n", path,
                     sizeof file_text);
    const std::string_view text(file_text, len);
    report_ignored_lines(path, text);
    read_settings_text(text);
    std::string_view scrollback;
    if (session_value(without_bom(text), "Scrollback", scrollback) && digit_groups(scrollback))
        std::fprintf(stderr,
                     "ZAVDorlink: %s: Scrollback has digit group separators: write it as one "
                     "number (100000, not 100,000); the panes keep their 10000 lines\n",
                     path);
}

bool SaveConfig() {
    g_print("%d %d\n", width, height);
    exit_keys e;
    make_exit_keys(e);
    char failure[SaveFailureSize];
    std::size_t len = 0;
    if (save_settings(e.keys, len, failure)) return true;
    std::fprintf(stderr, "ZAVDorlink: the settings are not saved: %s; the file is left as it was\n",
                 failure);
    return false;
}

bool SaveHost(int index, char (&failure)[SaveFailureSize]) {
    failure[0] = '\0';
    if (index < 0 || index >= HostCount) return true;
    host_keys h;
    make_host_keys(index, h);
    std::size_t len = 0;
    if (!save_settings(h.keys, len, failure)) return false;

    // Only the host fields are read again, from the text just written. The
    // flags, the port items' count, the selected host and the window's
    // geometry stay as the user has them now: the menu's ticks and port items
    // were built from them, and the next toggle, "Add Port" and the exit-time
    // save go by them. The start-up line is printed again from the file.
    std::string_view text(saved_text, len);
    geometry g{gx, gy, width, height};
    read_position(without_bom(text), g);
    scan_host_lines(text);
    return true;
}

bool SaveSharedKeys(char (&failure)[SaveFailureSize]) {
    failure[0] = '\0';
    session_key_line lines[SESSION_KEY_COUNT];
    setting keys[SESSION_KEY_COUNT];
    make_shared_keys(lines, keys);
    std::size_t len = 0;
    return save_settings(keys, len, failure);
}

const char* settings_private_notice() {
    return private_notice;
}

void settings_reset() {
    private_notice[0] = '\0';
    for (int i = 0; i < HostCount; ++i)
        Host[i][0] = Port[i][0] = UserName[i][0] = Password[i][0] = '\0';
    PortMask = mtxparam = MCOM = MonNODES = MONColour = muionly = 0;
    MonPorts = ChatMode = Bells = CurrentHost = Reconnect = Scrollback = 0;
    gx = gy = PosX = PosY = width = height = 0;
    session_keys_reset(SharedKeys);
}
