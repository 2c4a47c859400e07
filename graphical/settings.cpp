// Reading and saving ~/.ZAVDorlink.ini with GLib's key-file reader and writer.
#include "settings.h"

#include "display_text.h"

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
#include <unistd.h>

char Host[HostCount][HostSize];
char Port[HostCount][PortSize];
char UserName[HostCount][UserNameSize];
char Password[HostCount][PasswordSize];

std::int32_t PortMask, mtxparam, MCOM, MonNODES, MONColour, muionly;
std::int32_t MonPorts, ChatMode, Bells, CurrentHost;

int gx, gy;
int PosX, PosY;
int width, height;

namespace {

enum class load_result { loaded, missing, unreadable };

// Loads the file into `keys`, comments not kept. `why` receives the reader's
// message when the file exists but could not be read as a key file.
load_result load_settings(GKeyFile* keys, const char* path, char (&why)[512]) {
    GError* error = nullptr;
    why[0] = '\0';
    if (g_key_file_load_from_file(keys, path, G_KEY_FILE_NONE, &error)) return load_result::loaded;
    load_result r = load_result::unreadable;
    if (g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT))
        r = load_result::missing;
    else
        std::snprintf(why, sizeof why, "%s", error->message);
    g_error_free(error);
    return r;
}

bool write_all(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the file at `path` to a new file next to it whose name says that it
// could not be read; stores that name in `copy`. The copy is private to its owner.
bool keep_unreadable_copy(const char* path, char (&copy)[ConfigPathSize + 32]) {
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = -1;
    for (int i = 0; i < 100 && out < 0; ++i) {
        if (i == 0)
            std::snprintf(copy, sizeof copy, "%s.unparsable", path);
        else
            std::snprintf(copy, sizeof copy, "%s.unparsable.%d", path, i);
        out = open(copy, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    bool ok = out >= 0;
    char buf[8192];
    while (ok) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write_all(out, buf, static_cast<std::size_t>(n));
    }
    close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    if (!ok && out >= 0) unlink(copy); // no half copy is left behind
    return ok;
}

// Writes the key set to the file, emptying it first; a new file is private to
// its owner. A file that existed but could not be read as a key file is kept
// as a copy first, so that its content is never replaced silently.
void write_settings(GKeyFile* keys, const char* path, load_result loaded, const char* why) {
    if (loaded == load_result::unreadable) {
        char copy[ConfigPathSize + 32];
        if (!keep_unreadable_copy(path, copy)) {
            std::fprintf(stderr,
                         "ZAVDorlink: %s could not be read as a settings file (%s) and no copy "
                         "of it could be made; the settings are not saved\n",
                         path, why);
            return;
        }
        std::fprintf(stderr,
                     "ZAVDorlink: %s could not be read as a settings file (%s); its old content "
                     "is kept in %s\n",
                     path, why, copy);
    }
    gsize len = 0;
    gchar* text = g_key_file_to_data(keys, &len, nullptr);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        write_all(fd, text, len);
        close(fd);
    }
    g_free(text);
}

int read_integer(GKeyFile* keys, const char* key) {
    GError* error = nullptr;
    int v = g_key_file_get_integer(keys, SessionGroup, key, &error);
    if (error) {
        g_error_free(error);
        return 0;
    }
    return v;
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

void scan_host_lines(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        std::size_t len = std::strlen(line);
        if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
        if (len > 0 && line[len - 1] == '\r') line[--len] = '\0';
        scan_host_line(line);
    }
    std::fclose(f);
}

// Takes "Position" into `g` and prints the start-up line with it.
void read_position(GKeyFile* keys, geometry& g) {
    gchar* position = g_key_file_get_string(keys, SessionGroup, "Position", nullptr);
    if (position) scan_position(position, g);
    g_print("%s %d %d %d %d\n", position ? position : "(none)", g.x, g.y, g.width, g.height);
    g_free(position);
}

// The integer keys, brought into the range that the tables allow.
void read_integer_keys(GKeyFile* keys) {
    PortMask = read_integer(keys, "PortMask");
    Bells = read_integer(keys, "Bells");
    MCOM = read_integer(keys, "MCOM");
    MONColour = read_integer(keys, "MONColour");
    MonNODES = read_integer(keys, "MonNODES");
    MonPorts = read_integer(keys, "MonPorts");
    ChatMode = read_integer(keys, "ChatMode");
    CurrentHost = read_integer(keys, "CurrentHost");
    mtxparam = read_integer(keys, "MTX");
    muionly = read_integer(keys, "MUIONLY");
    // Out-of-range values from the file must not index outside the tables.
    if (CurrentHost < 0 || CurrentHost >= HostCount) CurrentHost = 0;
    if (MonPorts < 0) MonPorts = 0;
    if (MonPorts > MaxPortItems) MonPorts = MaxPortItems;
}

} // namespace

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

void ReadConfig() {
    char path[ConfigPathSize];
    config_path(path);
    GKeyFile* keys = g_key_file_new();
    char why[512];
    load_settings(keys, path, why);
    geometry g{gx, gy, width, height};
    read_position(keys, g);
    gx = g.x;
    gy = g.y;
    width = g.width;
    height = g.height;
    read_integer_keys(keys);
    g_key_file_free(keys);
    scan_host_lines(path);
}

void SaveConfig() {
    char path[ConfigPathSize];
    config_path(path);
    GKeyFile* keys = g_key_file_new();
    char why[512];
    load_result loaded = load_settings(keys, path, why);

    g_print("%d %d\n", width, height);
    const struct {
        const char* key;
        std::int32_t value;
    } ints[] = {{"MTX", mtxparam},        {"MCOM", MCOM},         {"MonNODES", MonNODES},
                {"ChatMode", ChatMode},   {"Bells", Bells},       {"CurrentHost", CurrentHost},
                {"MONColour", MONColour}, {"MonPorts", MonPorts}, {"PortMask", PortMask},
                {"MUIONLY", muionly}};
    for (const auto& k : ints) g_key_file_set_integer(keys, SessionGroup, k.key, k.value);
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", PosX, PosY, width, height);
    g_key_file_set_string(keys, SessionGroup, "Position", text);
    std::snprintf(text, sizeof text, "%d,%d", 0, 0);
    g_key_file_set_string(keys, SessionGroup, "Scrollwin", text);

    write_settings(keys, path, loaded, why);
    g_key_file_free(keys);
}

void SaveHost(int index) {
    if (index < 0 || index >= HostCount) return;
    char path[ConfigPathSize];
    config_path(path);
    GKeyFile* keys = g_key_file_new();
    char why[512];
    load_result loaded = load_settings(keys, path, why);

    const struct {
        const char* prefix;
        const char* value;
    } fields[] = {{"Host", Host[index]},
                  {"Port", Port[index]},
                  {"User", UserName[index]},
                  {"Pass", Password[index]}};
    for (const auto& f : fields) {
        char key[16];
        std::snprintf(key, sizeof key, "%s%d", f.prefix, index + 1);
        g_key_file_set_string(keys, SessionGroup, key, f.value);
    }
    write_settings(keys, path, loaded, why);

    // Only the host fields are read again. The flags, the port items' count,
    // the selected host and the window's geometry stay as the user has them
    // now: the menu's ticks and port items were built from them, and the next
    // toggle, "Add Port" and the exit-time save go by them. The start-up line
    // is printed again from the file as it now stands.
    geometry g{gx, gy, width, height};
    read_position(keys, g);
    g_key_file_free(keys);
    scan_host_lines(path);
}

void settings_reset() {
    for (int i = 0; i < HostCount; ++i) Host[i][0] = Port[i][0] = UserName[i][0] = Password[i][0] = '\0';
    PortMask = mtxparam = MCOM = MonNODES = MONColour = muionly = 0;
    MonPorts = ChatMode = Bells = CurrentHost = 0;
    gx = gy = PosX = PosY = width = height = 0;
}
