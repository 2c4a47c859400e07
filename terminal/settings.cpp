// The settings file ~/.ZAVDorlink.ini (read at start, written whole by the
// host editor) and the legacy host list ~/.dorlinkrc (read only).
#include "settings.h"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "atomic_save.h"
#include "client.h"
#include "panes.h"
#include "ports.h"
#include "reconnect.h"
#include "text.h"

char cfg_path[CFG_PATH_BYTES];
session_keys shared_keys;

namespace {

// This module's own state; own = {} puts it back as at start.
struct own_state {
    // What load_config found worth telling the user, shown once the screen exists.
    char cfg_notice[2 * CFG_PATH_BYTES + 128];
};
own_state own;

// Opens a file for reading only when it is a regular file (a link to one is
// fine). A FIFO would block the program at start until someone writes to it,
// a device could be anything and a directory reads as nothing: each is taken
// as no file, and the notice says so. The type is looked at before the open,
// and the open itself cannot block, so that a file swapped in between is
// caught by the check on what was opened.
FILE* open_regular(const char* path, const char* what) {
    struct stat st;
    if (stat(path, &st) != 0) return nullptr;
    int fd = -1;
    if (S_ISREG(st.st_mode)) fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (!S_ISREG(st.st_mode)) {
        const size_t used = strlen(own.cfg_notice);
        snprintf(own.cfg_notice + used, sizeof own.cfg_notice - used,
                 "%s %s is not a regular file: not read.\n", what, path);
        return nullptr;
    }
    if (fd < 0) return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "r");
    if (!f) close(fd);
    return f;
}

using std::string_view;

constexpr int SECTION_BYTES = 64; // section names are cut to 63 characters
// Lines are read in pieces of at most 4095 characters: room for a macro of
// full length with every character escaped.
constexpr int PIECE_BYTES = 4096;

// Fills buf with "<home>/<name>"; false, with buf empty, when there is no
// home directory (the settings must not land in whatever directory the
// program was started from) or the path does not fit.
bool home_path(char* buf, size_t size, const char* name) {
    const char* env = getenv("HOME");
    const passwd* pw = env && env[0] ? nullptr : getpwuid(getuid());
    const char* home = choose_home(env, pw ? pw->pw_dir : nullptr);
    if (home && snprintf(buf, size, "%s/%s", home, name) < static_cast<int>(size)) return true;
    if (size > 0) buf[0] = '\0';
    return false;
}

bool form_cfg_path() {
    return cfg_path[0] != '\0' || home_path(cfg_path, sizeof cfg_path, ".ZAVDorlink.ini");
}

bool starts_with(string_view s, string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The host that a section name selects, 1 to 4, or 0 for none: "Host"
// followed by a number, so [Host 2] and [Host02] name host 2.
int section_host(string_view name) {
    if (!starts_with(name, "Host")) return 0;
    int32_t n = read_int(name.substr(4));
    return n >= 1 && n <= MAX_HOSTS ? n : 0;
}

// Whether a number is written in digit groups ("100,000", "100.000",
// "100'000", "100_000", "100 000"): digits, a separator, and a digit again.
bool digit_groups(string_view value) {
    size_t i = 0;
    while (i < value.size() && value[i] == ' ') i++;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) i++;
    const size_t digits = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') i++;
    if (i == digits || i + 1 >= value.size()) return false;
    const char sep = value[i];
    const char next = value[i + 1];
    return (sep == ',' || sep == '.' || sep == '\'' || sep == '_' || sep == ' ') && next >= '0' &&
           next <= '9';
}

void apply_session_key(string_view key, string_view value) {
    if (session_keys_take(shared_keys, key, value)) return;
    struct int_key {
        string_view key;
        int32_t* target;
    };
    const int_key int_keys[] = {
        {"MTX", &mon_tx},           {"MCOM", &mon_com},       {"MonNODES", &mon_nodes},
        {"MONColour", &mon_colour}, {"PortMask", &port_mask}, {"MUIONLY", &mon_ui_only},
    };
    for (const int_key& k : int_keys) {
        if (key == k.key) {
            *k.target = read_int(value);
            return;
        }
    }
    if (key == "Reconnect") {
        auto_reconnect = read_int(value) != 0 ? 1 : 0;
        return;
    }
    if (key == "Scrollback") {
        // "100,000" would read as 100: a number written in digit groups
        // keeps the default, and the notice says how to write it.
        if (digit_groups(value)) {
            scrollback_lines = PANE_LINES;
            const size_t used = strlen(own.cfg_notice);
            snprintf(own.cfg_notice + used, sizeof own.cfg_notice - used,
                     "Scrollback in the settings file has digit group separators: write it as "
                     "one number (100000, not 100,000); %d lines kept.\n",
                     PANE_LINES);
            return;
        }
        scrollback_lines = scrollback_clamp(read_int(value));
        return;
    }
    // MonPorts belongs to the graphical client; every other key is ignored too.
    if (starts_with(key, "PortName")) {
        int32_t n = read_int(key.substr(8));
        if (n >= 1 && n <= NUM_PORTS) copy_cut(port_names[n - 1], PORT_NAME_BYTES, value);
    }
}

void apply_host_key(host_entry& h, string_view key, string_view value) {
    if (key == "Host")
        copy_cut(h.host, sizeof h.host, value);
    else if (key == "Port")
        copy_cut(h.port, sizeof h.port, value);
    else if (key == "UserName")
        copy_cut(h.username, sizeof h.username, value);
    else if (key == "Password")
        copy_cut(h.password, sizeof h.password, value);
    else if (key == "Path")
        copy_cut(h.path, sizeof h.path, value);
}

// Where the reader stands in the file: the current section and the host it selects.
struct reader_state {
    char section[SECTION_BYTES];
    int host; // index into hosts, -1 = none
};

void read_settings_line(reader_state& st, string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    if (line.empty() || line[0] == '#' || line[0] == ';') return;
    if (line[0] == '[') {
        size_t close = line.find(']');
        if (close == string_view::npos) return;
        string_view name = line.substr(1, close - 1);
        copy_cut(st.section, sizeof st.section, name);
        int n = section_host(st.section);
        st.host = n - 1;
        if (n > num_hosts) {
            for (int i = num_hosts < 0 ? 0 : num_hosts; i < n; i++) hosts[i] = host_entry{};
            num_hosts = n;
        }
        return;
    }
    size_t eq = line.find('=');
    if (eq == string_view::npos) return;
    string_view key = line.substr(0, eq);
    string_view value = line.substr(eq + 1);
    if (string_view(st.section) == "Session 1")
        apply_session_key(key, value);
    else if (st.host >= 0)
        apply_host_key(hosts[st.host], key, value);
}

void read_settings(FILE* f) {
    reader_state st{};
    st.host = -1;
    num_hosts = 0;
    char piece[PIECE_BYTES];
    // A UTF-8 byte-order mark (an editor's, or kept by ZAVDorlink's save) is
    // passed over, so that the first line can be the [Session 1] header.
    bool first = true;
    while (fgets(piece, sizeof piece, f)) {
        string_view line(piece, strlen(piece));
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        first = false;
        read_settings_line(st, line);
    }
    while (num_hosts > 0 && hosts[num_hosts - 1].host[0] == '\0') num_hosts--;
}

// One line of the legacy host list: "host port [user [password]] name", the
// name being the rest of the line.
bool read_legacy_line(host_entry& h, const char* line) {
    h = host_entry{};
    // The name stops before a CR too, so that a file with CR LF line ends
    // gives the same names as one with LF.
    int fields = sscanf(line, "%99s %9s %79s %79s %49[^\r\n]", h.host, h.port, h.username,
                        h.password, h.path);
    switch (fields) {
    case 2: break;
    case 3: // host, port, name
        copy_cut(h.path, sizeof h.path, h.username);
        h.username[0] = '\0';
        h.password[0] = '\0';
        break;
    case 4: // host, port, user name, name
        copy_cut(h.path, sizeof h.path, h.password);
        h.password[0] = '\0';
        break;
    case 5: break;
    default: h = host_entry{}; return false;
    }
    return true;
}

void read_legacy_hosts() {
    char path[CFG_PATH_BYTES];
    if (!home_path(path, sizeof path, ".dorlinkrc")) return;
    FILE* f = open_regular(path, "Host list");
    if (!f) return;
    num_hosts = 0;
    char line[1024];
    while (num_hosts < MAX_HOSTS && fgets(line, sizeof line, f)) {
        size_t len = strlen(line);
        // The rest of an overlong line is dropped, not taken as a host of its own.
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            int c;
            while ((c = getc(f)) != EOF && c != '\n') {
            }
        }
        if (line[0] == '#' || line[0] == '\r' || line[0] == '\n') continue;
        if (read_legacy_line(hosts[num_hosts], line)) num_hosts++;
    }
    fclose(f);
}

// Appends to a text buffer, remembering when it ran out of room.
struct text_out {
    char* buf;
    size_t size;
    size_t len;
    bool overflow;
};

__attribute__((format(printf, 2, 3))) void put(text_out& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    size_t room = out.len < out.size ? out.size - out.len : 0;
    int n = vsnprintf(out.buf + out.len, room, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) >= room) {
        out.overflow = true;
        return;
    }
    out.len += static_cast<size_t>(n);
}

// Writes the line "key=value". The value runs to the end of its field and
// never past a line feed, which would end the line and let the rest of the
// value stand in the file as lines of their own.
void put_text_key(text_out& out, const char* key, const char* field, size_t size) {
    size_t n = strnlen(field, size - 1);
    if (const void* lf = memchr(field, '\n', n))
        n = static_cast<size_t>(static_cast<const char*>(lf) - field);
    put(out, "%s=%.*s\n", key, static_cast<int>(n), field);
}

// Says why a save failed: the file and the system's text for err.
void fail(settings_save_result& r, const char* path, int err) {
    r.saved = false;
    // A long path is cut: the system's text matters more, so it comes first.
    const int n = snprintf(r.reason, sizeof r.reason, "%s (%s)", strerror(err), path);
    if (n < 0) r.reason[0] = '\0';
}

// Whether the text of a save holds a password: any host with one.
bool holds_password() {
    const int count = num_hosts < 0 ? 0 : num_hosts > MAX_HOSTS ? MAX_HOSTS : num_hosts;
    for (int i = 0; i < count; i++)
        if (hosts[i].password[0] != '\0') return true;
    return false;
}

} // namespace

const char* choose_home(const char* home_env, const char* passwd_dir) {
    if (home_env && home_env[0]) return home_env;
    if (passwd_dir && passwd_dir[0]) return passwd_dir;
    return nullptr;
}

void load_config() {
    own.cfg_notice[0] = '\0';
    session_keys_reset(shared_keys);
    if (!form_cfg_path()) return;
    FILE* f = open_regular(cfg_path, "Settings file");
    if (!f) {
        read_legacy_hosts();
        return;
    }
    read_settings(f);
    fclose(f);
}

const char* settings_notice() {
    return own.cfg_notice;
}

void settings_reset() {
    cfg_path[0] = '\0';
    own = {};
    session_keys_reset(shared_keys);
}

int format_config(char* buf, size_t size) {
    text_out out{buf, size, 0, false};
    if (size > 0) buf[0] = '\0';
    int32_t count = num_hosts < 0 ? 0 : num_hosts > MAX_HOSTS ? MAX_HOSTS : num_hosts;
    put(out, "[Session 1]\n");
    put(out, "MTX=%d\nMCOM=%d\nMonNODES=%d\nMONColour=%d\nPortMask=%d\nMUIONLY=%d\n", mon_tx,
        mon_com, mon_nodes, mon_colour, port_mask, mon_ui_only);
    put(out, "MonPorts=%d\n", count > 0 ? 8 : 1);
    // Written only when on, so that a file without it is saved as before.
    if (auto_reconnect) put(out, "Reconnect=1\n");
    if (scrollback_lines != PANE_LINES) put(out, "Scrollback=%d\n", scrollback_lines);
    for (int n = 1; n <= NUM_PORTS; n++) {
        char default_name[PORT_NAME_BYTES];
        snprintf(default_name, sizeof default_name, "Port %d", n);
        if (strncmp(port_names[n - 1], default_name, PORT_NAME_BYTES) != 0) {
            char key[16];
            snprintf(key, sizeof key, "PortName%d", n);
            put_text_key(out, key, port_names[n - 1], PORT_NAME_BYTES);
        }
    }
    // The shared keys, escaped (a macro's lines as \n), each only when set.
    static std::array<session_key_line, SESSION_KEY_COUNT> shared;
    session_keys_lines(shared_keys, shared);
    for (const session_key_line& k : shared)
        if (!k.is_default) put(out, "%s=%s\n", k.key.data(), k.value.data());
    for (int i = 0; i < count; i++) {
        const host_entry& h = hosts[i];
        put(out, "\n[Host%d]\n", i + 1);
        put_text_key(out, "Host", h.host, sizeof h.host);
        put_text_key(out, "Port", h.port, sizeof h.port);
        put_text_key(out, "UserName", h.username, sizeof h.username);
        put_text_key(out, "Password", h.password, sizeof h.password);
        put_text_key(out, "Path", h.path, sizeof h.path);
    }
    return out.overflow ? -1 : static_cast<int>(out.len);
}

settings_save_result save_config() {
    settings_save_result r{};
    if (!form_cfg_path()) {
        snprintf(r.reason, sizeof r.reason,
                 "no home directory (HOME is not set and the account has none)");
        return r;
    }
    static char text[CONFIG_TEXT_BYTES];
    int len = format_config(text, sizeof text);
    if (len < 0) {
        snprintf(r.reason, sizeof r.reason, "the settings take more than %d bytes",
                 CONFIG_TEXT_BYTES);
        return r;
    }
    static atomic_save save;
    if (!save_resolve(save, cfg_path)) {
        if (save.status == save_status::link_not_owned)
            save_link_refusal(save, r.reason, sizeof r.reason);
        else if (save.status == save_status::not_regular)
            snprintf(r.reason, sizeof r.reason, "not a regular file (%.200s)", save.target);
        else
            fail(r, cfg_path, save.error);
        return r;
    }
    // Where the file cannot be replaced and is written over in place, its old
    // text waits here to be put back should the write fail.
    static char old_text[OLD_TEXT_BYTES];
    r.saved =
        save_replace(save, string_view(text, static_cast<size_t>(len)), holds_password(), old_text);
    if (!r.saved) fail(r, save.target, save.error);
    r.made_private = save.made_private;
    if (r.made_private) save_private_notice(save, r.notice, sizeof r.notice);
    return r;
}
