// Searching a pane from the keyboard: the prompt in the input area, the view
// scrolled to each match, the match marked in reverse video, n and N to step.
#include "search_mode.h"

#include "client.h"
#include "colours.h"
#include "keys.h"
#include "panes.h"
#include "redraw.h"
#include "search.h"
#include "text.h"
#include "windows.h"

#include <cstdio>
#include <cstring>

namespace {

// This module's own state; own = {} puts it back as at start.
struct own_state {
    search_state state = search_state::off;
    pane_id pane = pane_id::output;
    char text[SEARCH_TEXT_BYTES];
    int32_t text_len;
    search_needle needle;
    int64_t match_serial = -1;  // the line of the shown match
    const char* note = nullptr; // why the last step went nowhere
    // "Not found: TEXT" after a search that found nothing, shown in the input
    // area until the next key: the same line in the output pane is out of sight
    // while the pane is scrolled back.
    char missed[SEARCH_TEXT_BYTES + 16];
    int32_t missed_len;
};
own_state own;

constexpr char OLDER_NONE[] = "No older match.";
constexpr char NEWER_NONE[] = "No newer match.";

// The pane's lines for the search: the complete ones, oldest first, and the
// partial line after them when it holds anything, as the pane shows it.
std::string_view line_of(const void* ctx, int32_t i) {
    const pane_id id = *static_cast<const pane_id*>(ctx);
    const pane_text t = i < pane_line_count(id) ? pane_line_at(id, i) : pane_partial_line(id);
    return {t.text, static_cast<size_t>(t.len)};
}

search_lines lines_of_pane() {
    const bool partial = pane_partial_line(own.pane).len > 0;
    return {pane_line_count(own.pane) + (partial ? 1 : 0), line_of, &own.pane};
}

bool monitor_shown() {
    return mon_visible && mon_win;
}

void redraw_pane() {
    redraw_mark(own.pane == pane_id::output ? REDRAW_OUTPUT : REDRAW_MONITOR);
}

// Marks the match and scrolls its pane so that the line is the last one shown
// (a wrapped line ending the view is never pushed off the top).
void show(const search_found& found) {
    const int32_t stored = pane_line_count(own.pane);
    own.match_serial = pane_first_serial(own.pane) + found.line;
    pane_set_mark(own.pane, {own.match_serial, found.hit.start, found.hit.end});
    const int32_t scroll = found.line >= stored ? 0 : stored - 1 - found.line;
    (own.pane == pane_id::output ? out_scroll : mon_scroll) = scroll;
    redraw_pane();
}

void find_first() {
    if (!search_prepare(own.needle, {own.text, static_cast<size_t>(own.text_len)})) {
        search_leave();
        return;
    }
    const search_lines lines = lines_of_pane();
    const search_found found = search_step(lines, lines.count, search_direction::older, own.needle);
    if (found.line < 0) {
        search_leave();
        char line[SEARCH_TEXT_BYTES + 16];
        const int n = snprintf(line, sizeof line, "Not found: %.*s\n", own.text_len, own.text);
        const size_t len = n > 0 && n < static_cast<int>(sizeof line) ? static_cast<size_t>(n) : 0;
        out_notice({line, len}, pair_attr(PAIR_YELLOW));
        own.missed_len = len > 0 ? static_cast<int32_t>(len - 1) : 0;
        memcpy(own.missed, line, static_cast<size_t>(own.missed_len));
        redraw_mark(REDRAW_INPUT);
        return;
    }
    own.state = search_state::active;
    own.note = nullptr;
    show(found);
    redraw_mark(REDRAW_INPUT);
}

void step(search_direction dir) {
    const search_lines lines = lines_of_pane();
    int64_t at = own.match_serial - pane_first_serial(own.pane);
    // A match that has left the ring lies before its oldest line.
    if (at < -1) at = -1;
    const search_found found = search_step(lines, static_cast<int32_t>(at), dir, own.needle);
    if (found.line < 0) {
        own.note = dir == search_direction::older ? OLDER_NONE : NEWER_NONE;
    } else {
        own.note = nullptr;
        show(found);
    }
    redraw_mark(REDRAW_INPUT);
}

void drop_last_char() {
    // A whole character, all its bytes.
    if (own.text_len > 0)
        own.text_len =
            static_cast<int32_t>(utf8_last_start({own.text, static_cast<size_t>(own.text_len)}));
}

bool prompt_key(int key) {
    switch (key) {
    case KEY_RESIZE: return false;
    case KEY_CTRL_A: search_leave(); return false;
    case KEY_LF:
    case KEY_CR:
    case KEY_ENTER: find_first(); return true;
    case KEY_ESC: search_leave(); return true;
    case KEY_BS:
    case KEY_DEL:
    case KEY_BACKSPACE: drop_last_char(); return true;
    case KEY_TAB:
        if (own.pane == pane_id::monitor)
            own.pane = pane_id::output;
        else if (monitor_shown())
            own.pane = pane_id::monitor;
        return true;
    default: break;
    }
    if (((key >= 32 && key <= 126) || (key >= 128 && key <= 255)) &&
        own.text_len < SEARCH_TEXT_BYTES - 1)
        own.text[own.text_len++] = static_cast<char>(key);
    return true;
}

bool active_key(int key) {
    switch (key) {
    case 'n': step(search_direction::older); return true;
    case 'N': step(search_direction::newer); return true;
    case KEY_ESC:
    case KEY_END: search_leave(); return true;
    // Scrolling and a resize leave the search as it is.
    case KEY_PPAGE:
    case KEY_NPAGE:
    case KEY_HOME:
    case KEY_RESIZE: return false;
    default: search_leave(); return false;
    }
}

const char* label() {
    return own.pane == pane_id::output ? "Search: " : "Search monitor: ";
}

} // namespace

void search_open_prompt() {
    if (own.state == search_state::active) search_leave();
    own.state = search_state::prompt;
    own.pane = pane_id::output;
    own.text_len = 0;
    own.note = nullptr;
    redraw_mark(REDRAW_INPUT);
}

bool search_take_key(int key) {
    // The note of a search that found nothing goes with the next key.
    if (own.missed_len > 0 && key != KEY_RESIZE) {
        own.missed_len = 0;
        redraw_mark(REDRAW_INPUT);
    }
    switch (own.state) {
    case search_state::off: return false;
    case search_state::prompt: return prompt_key(key);
    case search_state::active: return active_key(key);
    }
    return false;
}

void search_leave() {
    const bool marked = own.state == search_state::active;
    own.state = search_state::off;
    own.note = nullptr;
    own.match_serial = -1;
    pane_set_mark(own.pane, NO_PANE_MARK);
    if (marked) redraw_pane();
    redraw_mark(REDRAW_INPUT);
}

bool search_draw_input(WINDOW* win) {
    if (own.state == search_state::off) return false;
    if (!win) return true;
    werase(win);
    wattr_on(win, pair_attr(PAIR_INPUT), nullptr);
    const int cols = getmaxx(win);
    const int rows = getmaxy(win);
    const char* l = label();
    mvwaddstr(win, 0, 0, l);
    // The text wraps at the window's width like the input line; a hint on the
    // last row when the text leaves room for it.
    const int32_t start = static_cast<int32_t>(strlen(l));
    const int shown_rows = rows > 1 ? rows - 1 : rows;
    for (int32_t i = 0; i < own.text_len; i++) {
        if ((start + i) / cols >= shown_rows) break;
        waddch(win, static_cast<unsigned char>(own.text[i]));
    }
    int y, x;
    getyx(win, y, x);
    char hint[96];
    if (own.state == search_state::prompt)
        snprintf(hint, sizeof hint, "Enter=find  %sEsc=cancel",
                 monitor_shown() ? "Tab=output/monitor  " : "");
    else
        snprintf(hint, sizeof hint, "%s%sn=older  N=newer  Esc=leave", own.note ? own.note : "",
                 own.note ? "  " : "");
    if (rows > 1) mvwaddnstr(win, rows - 1, 0, hint, cols);
    wmove(win, y, x);
    wattr_off(win, pair_attr(PAIR_INPUT), nullptr);
    wrefresh(win);
    return true;
}

void search_draw_missed(WINDOW* win) {
    if (!win || own.missed_len == 0 || own.state != search_state::off) return;
    int y, x;
    getyx(win, y, x);
    wattr_on(win, pair_attr(PAIR_INPUT), nullptr);
    wmove(win, getmaxy(win) - 1, 0);
    wclrtoeol(win);
    // Drawn as the node's text is, so that a typed control shows as "?".
    for (size_t at = 0; at < static_cast<size_t>(own.missed_len);) {
        const char32_t c = next_shown_char({own.missed, static_cast<size_t>(own.missed_len)}, &at);
        if (getcurx(win) >= getmaxx(win) - 1) break;
        put_shown_char(win, c);
    }
    wattr_off(win, pair_attr(PAIR_INPUT), nullptr);
    wmove(win, y, x);
}

std::string_view search_missed_note() {
    return {own.missed, static_cast<size_t>(own.missed_len)};
}

search_state search_mode_state() {
    return own.state;
}

pane_id search_pane() {
    return own.pane;
}

std::string_view search_text() {
    return {own.text, static_cast<size_t>(own.text_len)};
}

void search_reset() {
    own = {};
    pane_set_mark(pane_id::output, NO_PANE_MARK);
    pane_set_mark(pane_id::monitor, NO_PANE_MARK);
}
