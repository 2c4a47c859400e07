// The Monitor Options and Port Selection dialogs: the switches and ports of the
// monitor feed, sent to the node at once while connected.
#include "monitor_dialogs.h"

#include "client.h"
#include "connection.h"
#include "dialog.h"
#include "keys.h"
#include "panes.h"
#include "ports.h"
#include "reconnect.h"
#include "redraw.h"
#include "screen.h"
#include "settings.h"
#include "text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

struct option_line {
    const char* label;
    int32_t* setting;
};

// Screen order; lines 3 and 4 stand the other way round in the trace options command.
constexpr option_line OPTIONS[MON_OPTION_LINES] = {
    {"Monitor TX", &mon_tx},
    {"Monitor Supervisor", &mon_com},
    {"Monitor Nodes", &mon_nodes},
    {"Monitor UI Only", &mon_ui_only},
    {"Enable Colour", &mon_colour},
    {"Show Monitor Pane", &mon_visible},
    {"Auto Reconnect", &auto_reconnect},
    {"Show Times", &pane_timestamps},
};
constexpr int SHOW_PANE_LINE = 5;
constexpr int RECONNECT_LINE = 6;
constexpr int TIMES_LINE = 7;
constexpr int DEFAULT_PORTS = 8;
constexpr char PORT_HINT[] = "(connect to auto-detect ports)";
constexpr int PORT_NAME_COLS = 32; // a name is shown padded to this width

bool is_toggle(int key) {
    return key == ' ' || key == KEY_LF || key == KEY_CR || key == KEY_ENTER;
}
bool is_close(int key) {
    return key == KEY_ESC || key == 'q' || key == 'Q';
}

// Draws a port name at row, col, padded with blanks to PORT_NAME_COLS columns
// and cut before the window's right frame. The name comes from the node: its
// characters are shown as port_name_chars gives them, and one that this
// terminal cannot show (or a combining mark with nothing to combine with) as '?'.
void draw_port_name(WINDOW* win, int row, int col, const char* name, attr_t attr) {
    if (!win || row < 0 || row >= getmaxy(win)) return;
    const int room = std::min(PORT_NAME_COLS, getmaxx(win) - 1 - col);
    if (room <= 0 || wmove(win, row, col) == ERR) return;
    char32_t chars[PORT_NAME_BYTES];
    const int count = port_name_chars(name, chars, PORT_NAME_BYTES);
    wattr_on(win, attr, nullptr);
    int used = 0;
    for (int i = 0; i < count; i++) {
        wchar_t wc = static_cast<wchar_t>(chars[i]);
        int w = shown_cols(chars[i]);
        if (w < 0 || (w == 0 && used == 0)) {
            wc = L'?';
            w = 1;
        }
        if (used + w > room) break;
        const wchar_t one[2] = {wc, L'\0'};
        waddnwstr(win, one, 1);
        used += w;
    }
    for (; used < room; used++) waddch(win, ' ');
    wattr_off(win, attr, nullptr);
}

// The row of the first entry: the default list stands below the hint.
int list_top(const port_list& list) {
    return list.defaults ? 3 : 2;
}

// One of the two dialogs while it runs: its selection and what its last key did.
struct options_run {
    int line;
    monitor_action action;
};

struct ports_run {
    port_list list;
    int selected;
    monitor_action action;
};

// Carries out what a key's action asks for, in both dialogs; returns whether
// the dialog closes. A changed trace option goes to the node at once while
// connected, and the dialog stays. A pane shown or hidden gets its new layout
// before the dialog closes, so that the screen is repainted once, in it.
bool carry_out(monitor_action& action) {
    if (action == monitor_action::trace_changed) {
        send_trace_options();
        action = monitor_action::stay;
    }
    if (action == monitor_action::pane_toggled) create_windows();
    return action != monitor_action::stay;
}

monitor_action run_monitor_options() {
    // No window, or no more input, closes the dialog as Esc does.
    options_run run{0, monitor_action::close};
    const auto draw = [](WINDOW* win, const void* state) {
        draw_monitor_options(win, static_cast<const options_run*>(state)->line);
    };
    const auto take_key = [](void* state, int key) {
        auto& r = *static_cast<options_run*>(state);
        r.action = monitor_options_key(r.line, key);
        return carry_out(r.action);
    };
    run_dialog({MON_OPTIONS_ROWS, MON_OPTIONS_COLS, draw, take_key, &run});
    return run.action == monitor_action::stay ? monitor_action::close : run.action;
}

monitor_action run_port_selection() {
    ports_run run{build_port_list(), 0, monitor_action::close};
    const auto draw = [](WINDOW* win, const void* state) {
        const auto& r = *static_cast<const ports_run*>(state);
        draw_port_selection(win, r.list, r.selected);
    };
    const auto take_key = [](void* state, int key) {
        auto& r = *static_cast<ports_run*>(state);
        r.action = port_selection_key(r.list, r.selected, key);
        return carry_out(r.action);
    };
    run_dialog({port_selection_rows(run.list), PORT_SELECT_COLS, draw, take_key, &run});
    return run.action == monitor_action::stay ? monitor_action::close : run.action;
}

} // namespace

monitor_action monitor_options_key(int& line, int key) {
    if (key == KEY_DOWN) {
        line = (line + 1) % MON_OPTION_LINES;
    } else if (key == KEY_UP) {
        line = (line + MON_OPTION_LINES - 1) % MON_OPTION_LINES;
    } else if (is_toggle(key)) {
        int32_t& setting = *OPTIONS[line].setting;
        setting = setting ? 0 : 1;
        // Reconnect is the client's own: nothing to send, nothing to rebuild.
        if (line == RECONNECT_LINE) return monitor_action::stay;
        // So are the times: the panes are drawn again with them or without.
        if (line == TIMES_LINE) {
            shared_keys.timestamps = pane_timestamps != 0;
            redraw_mark(REDRAW_OUTPUT | REDRAW_MONITOR);
            return monitor_action::stay;
        }
        return line == SHOW_PANE_LINE ? monitor_action::pane_toggled
                                      : monitor_action::trace_changed;
    } else if (key == KEY_TAB) {
        return monitor_action::other_dialog;
    } else if (is_close(key)) {
        return monitor_action::close;
    }
    return monitor_action::stay;
}

void draw_monitor_options(WINDOW* win, int line) {
    if (!win) return;
    werase(win);
    char text[64];
    for (int i = 0; i < MON_OPTION_LINES; i++) {
        snprintf(text, sizeof text, "[%c] %s", *OPTIONS[i].setting ? 'X' : ' ', OPTIONS[i].label);
        put_text(win, i + 2, 3, text, i == line ? A_REVERSE : A_NORMAL);
    }
    put_text(win, MON_OPTION_LINES + 2, 3, "Up/Down=move  Space=toggle");
    put_text(win, MON_OPTION_LINES + 3, 3, "Tab=Port Select  Esc/Q=close");
    draw_box(win);
    put_text(win, 0, 14, " Monitor Options ");
}

port_list build_port_list() {
    port_list list{};
    for (int n = 1; n <= NUM_PORTS; n++)
        if (port_seen & (1u << (n - 1))) list.port[list.count++] = n;
    if (list.count == 0) {
        list.defaults = true;
        for (int n = 1; n <= DEFAULT_PORTS; n++) list.port[list.count++] = n;
    }
    return list;
}

int port_selection_rows(const port_list& list) {
    // The hint takes the row above the default list: one row more than 13.
    if (list.defaults) return DEFAULT_PORTS + 6;
    return std::max(list.count + 5, 10);
}

monitor_action port_selection_key(const port_list& list, int& selected, int key) {
    const int c = list.count;
    if (c <= 0) return is_close(key) ? monitor_action::close : monitor_action::stay;
    if (key == KEY_DOWN) {
        selected = (selected + 1) % c;
    } else if (key == KEY_UP) {
        selected = (selected + c - 1) % c;
    } else if (is_toggle(key)) {
        const int n = list.port[selected];
        port_mask = static_cast<int32_t>(static_cast<uint32_t>(port_mask) ^ (1u << (n - 1)));
        return monitor_action::trace_changed;
    } else if (key == KEY_TAB) {
        return monitor_action::other_dialog;
    } else if (is_close(key)) {
        return monitor_action::close;
    }
    return monitor_action::stay;
}

int port_view_start(int count, int selected, int room) {
    if (room <= 0 || count <= room) return 0;
    return std::max(0, std::min(selected - room + 1, count - room));
}

void draw_port_selection(WINDOW* win, const port_list& list, int selected) {
    if (!win) return;
    werase(win);
    const int rows = getmaxy(win);
    const int top = list_top(list);
    if (list.defaults) put_text(win, 2, 3, PORT_HINT);
    // On a screen too low for the whole list, the entries scroll to the selected one.
    const int room = std::max(0, rows - 3 - top);
    const int first = port_view_start(list.count, selected, room);
    char text[64];
    for (int k = first; k < list.count && k - first < room; k++) {
        const int n = list.port[k];
        const bool on = static_cast<uint32_t>(port_mask) & (1u << (n - 1));
        const attr_t attr = k == selected ? A_REVERSE : A_NORMAL;
        snprintf(text, sizeof text, "[%c] %2d  ", on ? 'X' : ' ', n);
        put_text(win, top + k - first, 3, text, attr);
        draw_port_name(win, top + k - first, 3 + static_cast<int>(strlen(text)), port_names[n - 1],
                       attr);
    }
    put_text(win, rows - 3, 3, "Up/Down=move  Space=toggle");
    put_text(win, rows - 2, 3, "Tab=Monitor Opts  Esc/Q=close");
    draw_box(win);
    put_text(win, 0, 19, " Port Selection ");
}

void monitor_options() {
    // Tab switches between the two; every other way out of either ends both.
    bool ports = false;
    while ((ports ? run_port_selection() : run_monitor_options()) == monitor_action::other_dialog)
        ports = !ports;
}
