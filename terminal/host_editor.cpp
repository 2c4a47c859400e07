// The host editor: edits the host table in place, one entry at a time, and saves it.
#include "host_editor.h"

#include "client.h"
#include "config.h"
#include "connection.h"
#include "dialog.h"
#include "panes.h"
#include "screen.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// Removes the shown entry. current_host follows the host it names, so that the
// status line and the log name stay right; the connected host's own entry
// cannot be removed while the connection is up.
void delete_entry(host_editor_state& st) {
    if (num_hosts <= 1) return;
    const int i = st.shown;
    if (connected && i == current_host) {
        st.delete_refused = true;
        return;
    }
    memmove(&hosts[i], &hosts[i + 1], sizeof hosts[0] * static_cast<size_t>(num_hosts - 1 - i));
    num_hosts--;
    memset(&hosts[num_hosts], 0, sizeof hosts[num_hosts]);
    if (current_host > i)
        current_host--;
    else if (current_host == i)
        current_host = -1;
}

bool is_enter(int key) {
    return key == 10 || key == 13 || key == KEY_ENTER || key == KEY_F(1);
}
bool is_backspace(int key) {
    return key == 8 || key == 127 || key == KEY_BACKSPACE;
}

} // namespace

int field_typed_max(int field) {
    return FIELDS[field].typed_max;
}
int field_loaded_max(int field) {
    return FIELDS[field].typed_max + 1;
}

int field_view_start(int len, bool current, int width) {
    if (!current || width <= 0) return 0;
    return std::max(0, len - width);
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
    char* text = st.buf[st.field];
    const int len = static_cast<int>(strlen(text));
    if (is_backspace(key)) {
        if (len > 0) {
            text[len - 1] = '\0';
            store(st);
        }
    } else if (key == 9 || key == KEY_DOWN) {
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
    } else if (key == 'N' || key == 'n') {
        new_entry(st);
    } else if (key == 'D' || key == 'd') {
        delete_entry(st);
    } else if (is_enter(key)) {
        store(st);
        return editor_action::save;
    } else if (key == 27 || key == 'Q' || key == 'q') {
        return editor_action::cancel;
    } else if (key >= 32 && key <= 126) {
        if (len < field_typed_max(st.field)) {
            text[len] = static_cast<char>(key);
            text[len + 1] = '\0';
            store(st);
        }
    }
    load(st);
    return editor_action::stay;
}

void draw_host_editor(WINDOW* win, const host_editor_state& st) {
    if (!win) return;
    werase(win);
    char line[128];
    snprintf(line, sizeof line, "Host %d of %d   PgUp/PgDn=switch  N=new  D=delete", st.shown + 1,
             num_hosts);
    put_text(win, 2, 2, line);

    // In a window cut to a narrow screen the view shrinks, keeping a column for the cursor.
    const int view = std::max(0, std::min(FIELD_VIEW_COLS, getmaxx(win) - 11));
    int cursor_row = 0, cursor_col = 0;
    for (int f = 0; f < EDITOR_FIELDS; f++) {
        const field_def& d = FIELDS[f];
        snprintf(line, sizeof line, "%-6s", d.label);
        put_text(win, d.row, 2, line);

        const bool current = f == st.field;
        const int len = static_cast<int>(strlen(st.buf[f]));
        const int start = field_view_start(len, current, view);
        char shown[FIELD_VIEW_COLS + 1];
        for (int i = 0; i < view; i++) {
            const int at = start + i;
            shown[i] = at >= len ? ' ' : f == PASSWORD_FIELD ? '*' : st.buf[f][at];
        }
        shown[view] = '\0';
        put_text(win, d.row, 9, shown, current ? A_REVERSE : A_NORMAL);
        // Marks on both sides tell that the text goes on beyond the view.
        if (start > 0) put_text(win, d.row, 8, "<");
        if (len - start > view) put_text(win, d.row, 9 + view, ">");
        if (current) {
            cursor_row = d.row;
            cursor_col = 9 + len - start;
        }
    }

    if (st.delete_refused)
        put_text(win, 13, 2, "Connected to this host: disconnect to delete it.",
                 pair_attr(PAIR_YELLOW));
    put_text(win, 14, 2, "Tab / Up / Down = move between fields");
    put_text(win, 15, 2, "Enter / F1 = save & close     Esc / Q = cancel");
    put_text(win, 16, 2, "Backspace = delete char");
    draw_box(win);
    put_text(win, 0, 25, " Config Hosts ");
    wmove(win, std::min(cursor_row, getmaxy(win) - 1), std::min(cursor_col, getmaxx(win) - 1));
}

void host_editor() {
    host_editor_state st;
    host_editor_begin(st);
    WINDOW* win = open_dialog(place_dialog(EDITOR_ROWS, EDITOR_COLS, LINES, COLS));
    editor_action action = editor_action::stay;
    while (action == editor_action::stay) {
        draw_host_editor(win, st);
        if (win) wrefresh(win);
        const int key = dialog_key(win);
        if (key == KEY_RESIZE) {
            close_dialog(win);
            win = open_dialog(place_dialog(EDITOR_ROWS, EDITOR_COLS, LINES, COLS));
            continue;
        }
        // No window, or no more input: close as Esc does rather than spin.
        action = key == ERR ? editor_action::cancel : host_editor_key(st, key);
    }
    const char* not_saved = action == editor_action::save ? save_config() : nullptr;
    close_dialog(win);
    force_repaint();
    if (not_saved) {
        // A save that failed must never pass for one that worked.
        char line[256];
        const int n = snprintf(line, sizeof line, "Settings not saved: %s\n", not_saved);
        append_out(line, n < static_cast<int>(sizeof line) ? n : sizeof line - 1,
                   pair_attr(PAIR_RED));
    }
}
