// Sending macros and editing them.
#include "macros.h"

#include "client.h"
#include "colours.h"
#include "connection.h"
#include "dialog.h"
#include "host_editor.h"
#include "keys.h"
#include "panes.h"
#include "screen.h"
#include "settings.h"
#include "typed_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Ctrl with a letter sends the letter's place in the alphabet, and U is the 21st.
constexpr int KEY_CTRL_U = 21;

void say(const char* text, attr_t attr) {
    out_notice(text, attr);
}

} // namespace

// n counts from 1. The empty check comes before the connection check, so an empty macro is
// reported as empty even when offline. The text is expanded as a whole and only then split, so
// each line goes out as if typed.
void send_macro(int n) {
    char line[160];
    const std::string_view text = session_macro(shared_keys, n);
    if (text.empty()) {
        snprintf(line, sizeof line, "Macro %d is empty: Ctrl+A K edits the macros.\n", n);
        say(line, pair_attr(PAIR_YELLOW));
        return;
    }
    if (!connected) {
        snprintf(line, sizeof line, "Not connected: macro %d not sent.\n", n);
        say(line, pair_attr(PAIR_YELLOW));
        return;
    }
    // current_host can lie outside the list; the call is then empty text rather than a read past
    // hosts.
    const char* call =
        current_host >= 0 && current_host < num_hosts ? hosts[current_host].username : "";
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // rest and one are views into this buffer, so it must stay unchanged until the last line is
    // sent.
    static char expanded[MACRO_EXPANDED_BYTES];
    size_t len = 0;
    (void)macro_expand(text, call, local, expanded, len); // what fits is sent
    std::string_view rest(expanded, len), one;
    while (macro_next_line(rest, one)) {
        // Lines already accepted stay sent; the first refusal drops the remaining ones.
        if (!send_typed_line(one)) {
            // A line with room in the queue failed at the socket: the node
            // went away, and the read that follows says so.
            if (send_queue_fits(static_cast<int>(one.size()) + 1)) return;
            say(SEND_QUEUE_FULL, pair_attr(PAIR_RED));
            return;
        }
    }
}

// Curses numbers function keys consecutively, so KEY_F(5) - KEY_F(0) gives 5. The 0 for other keys
// lets handle_key go on to its own cases, such as F10 for the menu.
int macro_for_function_key(int key) {
    return key >= KEY_F(2) && key <= KEY_F(9) ? key - KEY_F(0) : 0;
}

int macro_for_menu_key(int key) {
    // Needs its own case: '0' - '0' would give 0, which means no macro.
    if (key == '0') return 10;
    return key >= '1' && key <= '9' ? key - '0' : 0;
}

void macros_editor_begin(macros_editor_state& st) {
    st.current = 0;
    for (int i = 0; i < MACRO_COUNT; i++)
        settings_escape(session_macro(shared_keys, i + 1), st.buf[i]);
}

// Changes only the editor's state; the settings stay as they were until macros_editor_store.
macros_action macros_editor_key(macros_editor_state& st, int key) {
    char* buf = st.buf[st.current];
    size_t len = strlen(buf);
    switch (key) {
    case KEY_ESC: return macros_action::cancel;
    case KEY_LF:
    case KEY_CR:
    case KEY_ENTER:
    case KEY_F(1): return macros_action::save;
    case KEY_DOWN:
    case KEY_TAB: st.current = (st.current + 1) % MACRO_COUNT; return macros_action::stay;
    case KEY_UP:
    case KEY_BTAB:
        // Adding MACRO_COUNT first keeps the remainder from going negative: from 0 the result is
        // MACRO_COUNT - 1, the last macro.
        st.current = (st.current + MACRO_COUNT - 1) % MACRO_COUNT;
        return macros_action::stay;
    case KEY_CTRL_U: buf[0] = '\0'; return macros_action::stay;
    case KEY_BS:
    case KEY_DEL:
    case KEY_BACKSPACE:
        // A whole UTF-8 character goes.
        while (len > 0 && (static_cast<unsigned char>(buf[len - 1]) & 0xC0) == 0x80) len--;
        // The loop stopped at the character's first byte, which goes here: for C3 A9 the loop
        // drops A9 and this drops C3.
        if (len > 0) len--;
        buf[len] = '\0';
        return macros_action::stay;
    default: break;
    }
    // Bytes 128 to 255 come one at a time; the escaped text unescapes to at
    // most MACRO_BYTES - 1 bytes.
    if (((key >= 32 && key <= 126) || (key >= 128 && key <= 255)) &&
        len + 1 < static_cast<size_t>(MACRO_BYTES) - 1) {
        // Typing stops at MACRO_BYTES - 2 escaped bytes. A loaded macro that is longer once
        // escaped can be shortened but not extended.
        buf[len] = static_cast<char>(key);
        buf[len + 1] = '\0';
    }
    return macros_action::stay;
}

void macros_editor_store(const macros_editor_state& st) {
    for (int i = 0; i < MACRO_COUNT; i++) settings_unescape(st.buf[i], shared_keys.macros[i]);
}

void draw_macros_editor(WINDOW* win, const macros_editor_state& st) {
    if (!win) return;
    werase(win);
    put_text(win, 1, 2, "Ctrl+A 1..9, 0 = macro 1..10   F2..F9 = macro 2..9");
    put_text(win, 2, 2, "\\n between lines; %CALL %DATE %TIME, %% for %");
    // Text starts at column 6 and leaves 6 columns free on the right: 70 columns give a view of
    // 58.
    const int view = std::max(0, getmaxx(win) - 12);
    int cursor_row = 0, cursor_col = 0;
    for (int i = 0; i < MACRO_COUNT; i++) {
        const int row = 4 + i;
        char label[16];
        snprintf(label, sizeof label, "%2d:", i + 1);
        put_text(win, row, 2, label);
        const bool current = i == st.current;
        const std::string_view text(st.buf[i]);
        // The current macro shows its end, where typing goes; the others their start.
        size_t start = 0, cols = 0;
        if (current) {
            start = text.size();
            // Steps back over bytes but counts only those that begin a character, so start never
            // lands inside one. With 60 ASCII characters and a view of 58, start becomes 2.
            while (start > 0 && cols < static_cast<size_t>(view)) {
                start--;
                if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) cols++;
            }
        }
        std::string_view shown = text.substr(start);
        size_t end = 0;
        // Counts characters, one column for each, while end counts their bytes; cols then sets the
        // padding and the cursor.
        for (cols = 0; end < shown.size() && cols < static_cast<size_t>(view); cols++) {
            end++;
            while (end < shown.size() && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80)
                end++;
        }
        const attr_t attr = current ? A_REVERSE : A_NORMAL;
        wattr_on(win, attr, nullptr);
        wmove(win, row, 6);
        for (size_t b = 0; b < end; b++) {
            const auto c = static_cast<unsigned char>(shown[b]);
            // A raw control byte would make curses move the cursor or print two characters,
            // upsetting the column count.
            waddch(win, c < 0x20 || c == 0x7F ? '?' : c);
        }
        // Extends the reverse bar of the current macro across the whole view.
        for (size_t c = cols; c < static_cast<size_t>(view); c++) waddch(win, ' ');
        wattr_off(win, attr, nullptr);
        if (start > 0) put_text(win, row, 5, "<");
        if (current) {
            cursor_row = row;
            cursor_col = 6 + static_cast<int>(cols);
        }
    }
    put_text(win, MACRO_COUNT + 5, 2, "Up/Down = move   Ctrl+U = empty   Backspace = delete char");
    put_text(win, MACRO_COUNT + 6, 2, "Enter/F1 = save   Esc = close unsaved");
    draw_box(win);
    // Comes after the box, whose top border it overwrites; 8 is the title's length.
    put_text(win, 0, (getmaxx(win) - 8) / 2, " Macros ");
    // Done last, because drawing moves the cursor, and clamped because wmove fails outside the
    // window.
    wmove(win, std::min(cursor_row, getmaxy(win) - 1), std::min(cursor_col, getmaxx(win) - 1));
}

namespace {

struct macros_run {
    macros_editor_state st;
    macros_action action;
};

} // namespace

void macros_editor() {
    static macros_run run;
    // If the dialog ends without handling a key, nothing is saved.
    run.action = macros_action::cancel;
    macros_editor_begin(run.st);
    const auto draw = [](WINDOW* win, const void* state) {
        draw_macros_editor(win, static_cast<const macros_run*>(state)->st);
    };
    const auto take_key = [](void* state, int key) {
        auto& r = *static_cast<macros_run*>(state);
        r.action = macros_editor_key(r.st, key);
        return r.action != macros_action::stay;
    };
    run_dialog({MACROS_ROWS, MACROS_COLS, draw, take_key, &run});
    if (run.action != macros_action::save) return;
    // Memory is updated before the file is written, so the edited macros stay in use even when
    // saving fails.
    macros_editor_store(run.st);
    const settings_save_result saved = save_config();
    char notice[CFG_PATH_BYTES + 320];
    if (saved.saved)
        snprintf(notice, sizeof notice, "Macros saved to %s.\n", cfg_path);
    else
        snprintf(notice, sizeof notice, "Settings not saved: %s\n", saved.reason);
    say(notice, saved.saved ? pair_attr(PAIR_YELLOW) : pair_attr(PAIR_RED));
    if (saved.made_private) {
        snprintf(notice, sizeof notice, "%s.\n", saved.notice);
        say(notice, pair_attr(PAIR_YELLOW));
    }
}
