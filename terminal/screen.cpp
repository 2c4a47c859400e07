// Screen layout and drawing: the six windows, colour pairs, separators, the
// status line, the input area and dialog frames.
#include "screen.h"

#include "client.h"
#include "connection.h"
#include "file_prompt.h"
#include "file_send.h"
#include "highlights.h"
#include "input.h"
#include "log_view.h"
#include "paced_send.h"
#include "panes.h"
#include "reconnect.h"
#include "redraw.h"
#include "search_mode.h"
#include "session_log.h"
#include "shown_name.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// Colour pairs 1 to 9, foreground on background.
struct pair_def {
    short fg;
    short bg;
};
constexpr pair_def pair_defs[] = {
    {COLOR_WHITE, COLOR_BLACK},  {COLOR_RED, COLOR_BLACK},   {COLOR_GREEN, COLOR_BLACK},
    {COLOR_YELLOW, COLOR_BLACK}, {COLOR_CYAN, COLOR_BLACK},  {COLOR_MAGENTA, COLOR_BLACK},
    {COLOR_BLACK, COLOR_CYAN},   {COLOR_BLACK, COLOR_WHITE}, {COLOR_CYAN, COLOR_BLACK},
};

// A box-drawing character without attributes of its own.
cchar_t line_char(wchar_t wc) {
    cchar_t cc{};
    const wchar_t s[2] = {wc, L'\0'};
    setcchar(&cc, s, A_NORMAL, 0, nullptr);
    return cc;
}

void drop(WINDOW*& win) {
    if (win) delwin(win);
    win = nullptr;
}

// A window that refreshes without placing the terminal cursor.
WINDOW* make_window(int rows, int top, chtype background) {
    WINDOW* win = newwin(rows, COLS, top, 0);
    if (!win) return nullptr;
    if (background) wbkgd(win, background);
    leaveok(win, TRUE);
    return win;
}

WINDOW* make_pane(int rows, int top) {
    WINDOW* win = make_window(rows, top, pair_attr(PAIR_WHITE));
    if (win) scrollok(win, TRUE);
    return win;
}

} // namespace

layout compute_layout(int lines, bool mon_shown) {
    layout l{};
    l.h = lines - (mon_shown ? 7 : 6);
    if (l.h < 4) l.h = 4;
    if (mon_shown) {
        l.mon_top = 1;
        l.mon_rows = l.h / 2;
        l.sep_row = l.mon_rows + 1;
        l.out_top = l.mon_rows + 2;
        l.out_rows = l.h - l.mon_rows;
        l.sep2_row = l.h + 2;
    } else {
        l.mon_top = -1;
        l.mon_rows = 0;
        l.sep_row = -1;
        l.out_top = 1;
        l.out_rows = l.h;
        l.sep2_row = l.h + 1;
    }
    l.input_top = l.sep2_row + 1;
    return l;
}

const char* output_title() {
    return out_scroll > 0 ? " Output [scrolled - PgDn=live] " : " Output ";
}

void init_colors() {
    if (!has_colors()) return;
    start_color();
    use_default_colors();
    short pair = 1;
    for (const pair_def& d : pair_defs) init_pair(pair++, d.fg, d.bg);
}

void create_windows() {
    drop(status_win);
    drop(out_win);
    drop(sep_win);
    drop(mon_win);
    drop(sep2_win);
    drop(input_win);

    const layout l = compute_layout(LINES, mon_visible != 0);
    // On a terminal shorter than the layout the windows run past its bottom;
    // a curses that refuses such a window leaves it absent.
    status_win = make_window(1, 0, pair_attr(PAIR_STATUS));
    if (mon_visible) {
        mon_win = make_pane(l.mon_rows, l.mon_top);
        sep_win = make_window(1, l.sep_row, 0);
        if (sep_win) fill_sep(sep_win, " Output ");
    }
    out_win = make_pane(l.out_rows, l.out_top);
    sep2_win = make_window(1, l.sep2_row, 0);
    if (sep2_win) fill_sep(sep2_win, " Input ");
    input_win = newwin(INPUT_ROWS, COLS, l.input_top, 0);
    if (input_win) {
        wbkgd(input_win, pair_attr(PAIR_INPUT));
        keypad(input_win, TRUE);
        nodelay(input_win, TRUE);
    }
    // Show the empty windows in their backgrounds at once: a pane that gets no
    // text yet (the monitor pane before the first frame) would otherwise keep
    // the terminal's own background. The input window goes last, as it places
    // the cursor.
    WINDOW* shown[] = {status_win, mon_win, out_win, input_win};
    for (WINDOW* w : shown)
        if (w) wnoutrefresh(w);
    doupdate();
}

void fill_sep(WINDOW* win, const char* title) {
    if (!win) return;
    werase(win);
    wbkgd(win, pair_attr(PAIR_SEP));
    wattr_on(win, pair_attr(PAIR_SEP), nullptr);
    const cchar_t hline = line_char(L'\x2500');
    mvwhline_set(win, 0, 0, &hline, COLS);
    if (COLS > 4) {
        wattr_on(win, A_BOLD, nullptr);
        const int len = static_cast<int>(strlen(title));
        const int x = len > COLS ? 0 : (COLS - len) / 2;
        if (wmove(win, 0, x) != ERR) waddnstr(win, title, COLS - x);
        wattr_off(win, A_BOLD, nullptr);
    }
    wattr_off(win, pair_attr(PAIR_SEP), nullptr);
    wrefresh(win);
}

void draw_box(WINDOW* win) {
    if (!win) return;
    const cchar_t side = line_char(L'\x2502');
    const cchar_t flat = line_char(L'\x2500');
    const cchar_t tl = line_char(L'\x250C');
    const cchar_t tr = line_char(L'\x2510');
    const cchar_t bl = line_char(L'\x2514');
    const cchar_t br = line_char(L'\x2518');
    wborder_set(win, &side, &side, &flat, &flat, &tl, &tr, &bl, &br);
}

int format_status(char* buf, size_t size, time_t now, const char* connected_to,
                  time_t connected_since, bool mon_shown, bool log_on, const char* idle) {
    const char* mon = mon_shown ? "ON" : "OFF";
    if (connected_to) {
        // Whole seconds as a 32-bit count; minutes keep counting past an hour.
        // A wall clock set back below the connect time shows 00:00.
        int32_t secs = static_cast<int32_t>(now - connected_since);
        if (secs < 0) secs = 0;
        return snprintf(buf, size, " Dorlink v%s | %s | %02d:%02d | Mon:%s%s | Ctrl+A=Menu",
                        DORLINK_VERSION, connected_to, secs / 60, secs % 60, mon,
                        log_on ? " | LOG" : "");
    }
    return snprintf(buf, size, " Dorlink v%s | %s | Mon:%s | Ctrl+A=Menu", DORLINK_VERSION,
                    idle ? idle : "Not connected", mon);
}

int format_view_status(char* buf, size_t size, const char* file, bool mon_shown) {
    char name[192];
    shown_name(file, name, sizeof name);
    return snprintf(buf, size, " Dorlink v%s | Viewing %s | Mon:%s | Ctrl+A=Menu", DORLINK_VERSION,
                    name, mon_shown ? "ON" : "OFF");
}

namespace {

// Puts what the user should see at once before the line's last part (the
// menu hint): highlighted lines that came out of view ("N new") and the
// progress of a file being sent. A highlight that came out of view also
// rings the bell, at most once in 10 s.
void status_notes(char* line, size_t size) {
    char notes[PACED_NAME_BYTES + 96] = "";
    size_t used = 0;
    const int32_t unseen = highlights_new_count(out_scroll, mon_scroll);
    if (unseen > 0) used += static_cast<size_t>(snprintf(notes, sizeof notes, " | %d new", unseen));
    char progress[PACED_NAME_BYTES + 64];
    if (used < sizeof notes && file_send_progress(progress, sizeof progress) > 0)
        snprintf(notes + used, sizeof notes - used, " | %s", progress);
    if (highlights_take_bell()) beep();
    status_add_notes(line, size, notes, COLS);
}

} // namespace

void status_add_notes(char* line, size_t size, const char* notes, int width) {
    if (notes[0] == '\0') return;
    const size_t len = strlen(line);
    const char* hint = strstr(line, " | Ctrl+A=Menu");
    size_t at = hint ? static_cast<size_t>(hint - line) : len;
    if (len + strlen(notes) > static_cast<size_t>(width < 0 ? 0 : width)) {
        // Too wide: the notes follow " Dorlink vX", before the host and the clock.
        const char* first = strstr(line, " | ");
        if (first) at = static_cast<size_t>(first - line);
    }
    char rest[256];
    snprintf(rest, sizeof rest, "%s", line + at);
    snprintf(line + at, size - at, "%s%s", notes, rest);
}

void draw_status() {
    if (!status_win) return;
    char line[256];
    // A host stays current after a disconnect; the line names it only while connected.
    const bool on = connected && current_host >= 0 && current_host < MAX_HOSTS;
    char label[128];
    if (on) format_host_label(label, sizeof label, hosts[current_host]);
    // While a reconnect try is awaited the line counts down to it.
    const char* waiting = on ? nullptr : reconnect_status_text();
    if (viewing())
        format_view_status(line, sizeof line, view_file, mon_visible != 0);
    else
        format_status(line, sizeof line, time(nullptr), on ? label : nullptr, connect_time,
                      mon_visible != 0, logging != 0, waiting ? waiting : "Not connected");
    status_notes(line, sizeof line);
    werase(status_win);
    wattr_on(status_win, pair_attr(PAIR_STATUS, true), nullptr);
    mvwaddnstr(status_win, 0, 0, line, COLS);
    wattr_off(status_win, pair_attr(PAIR_STATUS, true), nullptr);
    // Rewriting the clock moves the terminal cursor: the status line and the
    // input line go out in one update, so that the cursor stays in the input line.
    wnoutrefresh(status_win);
    if (input_win) wnoutrefresh(input_win);
    doupdate();
}

void draw_input() {
    if (!input_win) return;
    if (sep2_win) fill_sep(sep2_win, " Input ");
    // While a search is open the input area is its prompt; the input line waits.
    if (search_draw_input(input_win)) return;
    if (file_prompt_draw_input(input_win)) return;
    werase(input_win);
    wattr_on(input_win, pair_attr(PAIR_INPUT), nullptr);
    mvwaddstr(input_win, 0, 0, "> ");
    // Character i stands at position i + 2, wrapping at the terminal width;
    // what would fall below the fourth row is not shown. The bytes go out one
    // after another, so that curses joins the bytes of a UTF-8 character into
    // one cell. Drawing leaves the cursor just behind the last character, or on
    // the last cell of the area when the line reaches it.
    for (int32_t i = 0; i < input_len; i++) {
        if ((i + 2) / COLS >= INPUT_ROWS) break;
        const auto c = static_cast<unsigned char>(input_buf[i]);
        // A password shows as one asterisk per character.
        if (input_secret) {
            if ((c & 0xC0) != 0x80) waddch(input_win, '*');
            continue;
        }
        waddch(input_win, c);
    }
    wattr_off(input_win, pair_attr(PAIR_INPUT), nullptr);
    search_draw_missed(input_win);
    wrefresh(input_win);
}

namespace {

// Draws every window of the screen from what it shows, the input area last
// (it places the cursor).
void draw_every_window() {
    draw_status();
    if (sep_win) fill_sep(sep_win, output_title());
    if (sep2_win) fill_sep(sep2_win, " Input ");
    scrl_redraw_out();
    if (mon_visible) scrl_redraw_mon();
    draw_input();
}

} // namespace

void force_repaint() {
    WINDOW* all[] = {status_win, sep_win, out_win, mon_win, sep2_win, input_win};
    for (WINDOW* w : all)
        if (w) redrawwin(w);
    draw_every_window();
}

void rebuild_screen() {
    // Leaving curses and refreshing makes it take up the new terminal size.
    endwin();
    refresh();
    clear();
    refresh();
    create_windows();
    draw_every_window();
}

bool screen_draw_marked() {
    const unsigned marks = redraw_take();
    if (marks & REDRAW_LAYOUT) {
        rebuild_screen();
    } else if (marks & REDRAW_ALL) {
        force_repaint();
    } else {
        if (marks & REDRAW_STATUS) draw_status();
        if (marks & REDRAW_OUTPUT) {
            scrl_redraw_out();
            if (sep_win) fill_sep(sep_win, output_title());
        }
        if ((marks & REDRAW_MONITOR) && mon_visible) scrl_redraw_mon();
        if (marks & REDRAW_INPUT) draw_input();
    }
    return marks != 0;
}
