// The host editor: edits the host table in place, one entry at a time, and saves it.
#include "host_editor.h"

#include "client.h"
#include "colours.h"
#include "connection.h"
#include "dialog.h"
#include "keys.h"
#include "panes.h"
#include "screen.h"
#include "settings.h"
#include "text.h"
#include "unsafe_chars.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <span>

namespace {

struct field_def {
    const char* label;
    int row;
    int typed_max;
};

constexpr field_def FIELDS[EDITOR_FIELDS] = {
    {"Host:", 4, 98}, {"Port:", 6, 8}, {"User:", 8, 78}, {"Pass:", 10, 78}, {"Name:", 12, 48},
};
constexpr int PASSWORD_FIELD = 3;

// The keys that are commands; every printable character is text.
constexpr int KEY_CTRL_D = 4;  // delete the shown entry
constexpr int KEY_CTRL_N = 14; // a new entry

// The host_entry field that an editor field edits.
std::span<char> entry_field(host_entry& h, int field) {
    switch (field) {
    case 0: return h.host;
    case 1: return h.port;
    case 2: return h.username;
    case 3: return h.password;
    default: return h.path;
    }
}

// Copies the edit buffers into the shown entry.
void store(host_editor_state& st) {
    if (st.shown < 0 || st.shown >= num_hosts) return;
    for (int f = 0; f < EDITOR_FIELDS; f++) {
        std::span<char> dst = entry_field(hosts[st.shown], f);
        copy_cut(dst.data(), dst.size(), st.buf[f]);
    }
}

// Brings the shown index into range and loads the edit buffers from that entry.
void load(host_editor_state& st) {
    st.shown = std::max(0, std::min(st.shown, num_hosts - 1));
    for (int f = 0; f < EDITOR_FIELDS; f++) {
        std::span<char> src = entry_field(hosts[st.shown], f);
        const size_t len = strnlen(src.data(), static_cast<size_t>(field_loaded_max(f)));
        copy_cut(st.buf[f], EDIT_BUF_BYTES, std::string_view(src.data(), len));
    }
}

void new_entry(host_editor_state& st) {
    if (num_hosts >= MAX_HOSTS) return;
    store(st);
    memset(&hosts[num_hosts], 0, sizeof hosts[num_hosts]);
    num_hosts++;
    st.shown = num_hosts - 1;
    st.field = 0;
}

// Removes the shown entry. current_host and a waiting connect's entry follow
// the host they name, so that the status line and the log name stay right; the
// connected host's own entry cannot be removed while the connection is up, nor
// the entry of a connect that waits (its session would take the name of the
// entry that moved into its place).
void delete_entry(host_editor_state& st) {
    if (num_hosts <= 1) return;
    const int i = st.shown;
    if (connected && i == current_host) {
        st.delete_refused = true;
        return;
    }
    if (i == connect_wait_entry()) {
        st.delete_refused_waiting = true;
        return;
    }
    memmove(&hosts[i], &hosts[i + 1], sizeof hosts[0] * static_cast<size_t>(num_hosts - 1 - i));
    num_hosts--;
    memset(&hosts[num_hosts], 0, sizeof hosts[num_hosts]);
    connect_entry_removed(i);
    if (current_host > i)
        current_host--;
    else if (current_host == i)
        current_host = -1;
}

bool is_enter(int key) {
    return key == KEY_LF || key == KEY_CR || key == KEY_ENTER || key == KEY_F(1);
}
bool is_backspace(int key) {
    return key == KEY_BS || key == KEY_DEL || key == KEY_BACKSPACE;
}

// Takes one byte of typed text. Returns the character once its last byte has
// come, 0 while more are due or when the bytes make no character (those are
// dropped). A plain ASCII byte in the middle of a character starts afresh.
char32_t take_typed_byte(host_editor_state& st, int key) {
    if (key < 0x80) {
        st.typed = mbstate_t{};
        return static_cast<char32_t>(key);
    }
    const char byte = static_cast<char>(key);
    wchar_t wc = 0;
    const size_t n = mbrtowc(&wc, &byte, 1, &st.typed);
    if (n == static_cast<size_t>(-2)) return 0;
    if (n == static_cast<size_t>(-1)) {
        st.typed = mbstate_t{};
        return 0;
    }
    return static_cast<char32_t>(wc);
}

// Whether a typed character is text: printable, and never a control that a
// terminal would act on or that would hide or reorder the text around it.
bool is_text(char32_t c) {
    if (c < 0x80) return c >= 32 && c <= 126;
    return !shows_as_placeholder(c) && iswprint(static_cast<wint_t>(c));
}

// Appends the character c to a field when all its bytes fit within the field's limit.
void type_char(host_editor_state& st, char32_t c) {
    char* text = st.buf[st.field];
    const size_t len = strlen(text);
    char bytes[4];
    const int n = utf8_encode(c, bytes);
    if (len + static_cast<size_t>(n) > static_cast<size_t>(field_typed_max(st.field))) return;
    memcpy(text + len, bytes, static_cast<size_t>(n));
    text[len + static_cast<size_t>(n)] = '\0';
    store(st);
}

} // namespace

int field_typed_max(int field) {
    return FIELDS[field].typed_max;
}
int field_loaded_max(int field) {
    return FIELDS[field].typed_max + 1;
}

void host_editor_begin(host_editor_state& st) {
    st = {};
    if (num_hosts <= 0) {
        memset(&hosts[0], 0, sizeof hosts[0]);
        num_hosts = 1;
    }
    st.shown = current_host >= 0 && current_host < num_hosts ? current_host : 0;
    st.field = 0;
    load(st);
}

editor_action host_editor_key(host_editor_state& st, int key) {
    st.delete_refused = false;
    st.delete_refused_waiting = false;
    char* text = st.buf[st.field];
    if (is_backspace(key)) {
        // The whole last character goes, all its bytes.
        const size_t len = strlen(text);
        if (len > 0) {
            text[utf8_last_start(std::string_view(text, len))] = '\0';
            store(st);
        }
    } else if (key == KEY_TAB || key == KEY_DOWN) {
        store(st);
        st.field = (st.field + 1) % EDITOR_FIELDS;
    } else if (key == KEY_UP) {
        store(st);
        st.field = (st.field + EDITOR_FIELDS - 1) % EDITOR_FIELDS;
    } else if (key == KEY_NPAGE) {
        store(st);
        if (st.shown < num_hosts - 1) {
            st.shown++;
            st.field = 0;
        }
    } else if (key == KEY_PPAGE) {
        store(st);
        if (st.shown > 0) {
            st.shown--;
            st.field = 0;
        }
    } else if (key == KEY_CTRL_N) {
        new_entry(st);
    } else if (key == KEY_CTRL_D) {
        delete_entry(st);
    } else if (is_enter(key)) {
        store(st);
        return editor_action::save;
    } else if (key == KEY_ESC) {
        return editor_action::cancel;
    } else if (key >= 0 && key <= 255) {
        const char32_t c = take_typed_byte(st, key);
        if (c != 0 && is_text(c)) type_char(st, c);
    }
    // Any other key (function keys, other control characters) is ignored.
    load(st);
    return editor_action::stay;
}

field_view field_view_of(std::string_view text, bool masked, bool current, int width) {
    // Where each character begins, and the columns it takes.
    struct piece {
        size_t at;
        int cols;
    };
    piece pieces[EDIT_BUF_BYTES + 1];
    size_t count = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size() && count < EDIT_BUF_BYTES;) {
        char32_t c;
        int n = utf8_decode(b + i, text.size() - i, &c);
        if (n <= 0) n = 1; // a stray byte shows as one "?"
        int cols = 1;
        if (!masked && n > 1 && !shows_as_placeholder(c)) cols = std::max(0, shown_cols(c));
        pieces[count++] = {i, cols};
        i += static_cast<size_t>(n);
    }
    field_view v{0, text.size(), 0};
    if (width <= 0) return {0, 0, 0};
    if (current) {
        size_t first = count;
        while (first > 0 && v.cols + pieces[first - 1].cols <= width)
            v.cols += pieces[--first].cols;
        v.start = first < count ? pieces[first].at : text.size();
    } else {
        size_t last = 0;
        while (last < count && v.cols + pieces[last].cols <= width) v.cols += pieces[last++].cols;
        v.end = last < count ? pieces[last].at : text.size();
    }
    return v;
}

int format_save_notice(char* buf, size_t size, bool saved, const char* reason) {
    if (saved) return snprintf(buf, size, "Saved %d host(s) to %s.\n", num_hosts, cfg_path);
    return snprintf(buf, size, "Settings not saved: %s\n", reason);
}

namespace {

// Draws the characters of text from row, col on: each as the terminal shows
// it, or as "?" when it is no text or cannot be shown; masked draws one "*"
// for each.
void draw_field_text(WINDOW* win, std::string_view text, bool masked) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        int n = utf8_decode(b + i, text.size() - i, &c);
        if (n <= 0) {
            n = 1;
            c = '?';
        }
        if (masked)
            waddch(win, '*');
        else if (c < 0x80)
            waddch(win, c >= 32 && c <= 126 ? c : '?');
        else
            put_shown_char(win, c);
        i += static_cast<size_t>(n);
    }
}

} // namespace

void draw_host_editor(WINDOW* win, const host_editor_state& st) {
    if (!win) return;
    werase(win);
    char line[128];
    snprintf(line, sizeof line, "Host %d of %d   PgUp/PgDn=switch  Ctrl+N=new  Ctrl+D=delete",
             st.shown + 1, num_hosts);
    put_text(win, 2, 2, line);

    // In a window cut to a narrow screen the view shrinks, keeping a column for the cursor.
    const int view = std::max(0, std::min(FIELD_VIEW_COLS, getmaxx(win) - 11));
    int cursor_row = 0, cursor_col = 0;
    for (int f = 0; f < EDITOR_FIELDS; f++) {
        const field_def& d = FIELDS[f];
        snprintf(line, sizeof line, "%-6s", d.label);
        put_text(win, d.row, 2, line);
        if (d.row >= getmaxy(win)) continue;

        const bool current = f == st.field;
        const std::string_view text(st.buf[f], strlen(st.buf[f]));
        const bool masked = f == PASSWORD_FIELD;
        const field_view v = field_view_of(text, masked, current, view);
        const attr_t attr = current ? A_REVERSE : A_NORMAL;
        if (view > 0) {
            wattr_on(win, attr, nullptr);
            wmove(win, d.row, 9);
            draw_field_text(win, text.substr(v.start, v.end - v.start), masked);
            for (int i = v.cols; i < view; i++) waddch(win, ' ');
            wattr_off(win, attr, nullptr);
        }
        // Marks on both sides tell that the text goes on beyond the view.
        if (v.start > 0) put_text(win, d.row, 8, "<");
        if (v.end < text.size()) put_text(win, d.row, 9 + view, ">");
        if (current) {
            cursor_row = d.row;
            cursor_col = 9 + v.cols;
        }
    }

    if (st.delete_refused)
        put_text(win, 13, 2, "Connected to this host: disconnect to delete it.",
                 pair_attr(PAIR_YELLOW));
    if (st.delete_refused_waiting)
        put_text(win, 13, 2, "Connecting to this host: delete it once the connect is over.",
                 pair_attr(PAIR_YELLOW));
    put_text(win, 14, 2, "Tab / Up / Down = move between fields");
    put_text(win, 15, 2, "Enter/F1 = save   Esc = close unsaved (edits last till quit)");
    put_text(win, 16, 2, "Backspace = delete char");
    draw_box(win);
    put_text(win, 0, 25, " Config Hosts ");
    wmove(win, std::min(cursor_row, getmaxy(win) - 1), std::min(cursor_col, getmaxx(win) - 1));
}

namespace {

// The dialog's state and what its last key did.
struct editor_run {
    host_editor_state st;
    editor_action action;
};

void draw_editor_run(WINDOW* win, const void* state) {
    draw_host_editor(win, static_cast<const editor_run*>(state)->st);
}

bool editor_run_key(void* state, int key) {
    auto& run = *static_cast<editor_run*>(state);
    run.action = host_editor_key(run.st, key);
    return run.action != editor_action::stay;
}

} // namespace

void host_editor() {
    // No window, or no more input, closes the dialog as Esc does: nothing is saved.
    editor_run run{};
    run.action = editor_action::cancel;
    host_editor_begin(run.st);
    run_dialog({EDITOR_ROWS, EDITOR_COLS, draw_editor_run, editor_run_key, &run});
    if (run.action != editor_action::save) return;
    // A failed save says why, and never looks like one that worked.
    const settings_save_result saved = save_config();
    char notice[CFG_PATH_BYTES + 320];
    const int n = format_save_notice(notice, sizeof notice, saved.saved, saved.reason);
    const int len = std::clamp(n, 0, static_cast<int>(sizeof notice) - 1);
    out_notice(std::string_view(notice, static_cast<size_t>(len)),
               saved.saved ? pair_attr(PAIR_YELLOW) : pair_attr(PAIR_RED));
    // Passwords in a file others could read: the save made it private.
    if (saved.made_private) {
        const int m = snprintf(notice, sizeof notice, "%s.\n", saved.notice);
        const int mlen = std::clamp(m, 0, static_cast<int>(sizeof notice) - 1);
        out_notice(std::string_view(notice, static_cast<size_t>(mlen)), pair_attr(PAIR_YELLOW));
    }
}
