// The dialog loop and the helpers shared by the Ctrl+A menu and the dialogs.
#include "dialog.h"

#include "colours.h"
#include "program_end.h"
#include "redraw.h"
#include "screen.h"

#include <algorithm>

dialog_place place_dialog(int rows, int cols, int lines, int screen_cols) {
    dialog_place p{};
    p.rows = std::max(1, std::min(rows, lines));
    p.cols = std::max(1, std::min(cols, screen_cols));
    p.top = std::max(0, (lines - rows) / 2);
    p.left = std::max(0, (screen_cols - cols) / 2);
    return p;
}

WINDOW* open_dialog(const dialog_place& place) {
    WINDOW* win = newwin(place.rows, place.cols, place.top, place.left);
    if (!win) return nullptr;
    wbkgd(win, static_cast<chtype>(pair_attr(PAIR_WHITE)));
    keypad(win, TRUE);
    nodelay(win, FALSE);
    return win;
}

void close_dialog(WINDOW*& win) {
    if (win) delwin(win);
    win = nullptr;
}

void put_text(WINDOW* win, int row, int col, std::string_view text, attr_t attr) {
    if (!win || row < 0 || col < 0 || row >= getmaxy(win)) return;
    const int room = getmaxx(win) - 1 - col;
    if (room <= 0 || text.empty()) return;
    // Port names come from the node and may hold any byte: a control byte
    // would move the cursor or take two cells ("^A") and so draw outside the
    // field, so each is shown as '?'.
    char shown[512];
    const int n = std::min({room, static_cast<int>(text.size()), static_cast<int>(sizeof shown)});
    for (int i = 0; i < n; i++) {
        const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        shown[i] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    wattr_on(win, attr, nullptr);
    mvwaddnstr(win, row, col, shown, n);
    wattr_off(win, attr, nullptr);
}

int dialog_key(WINDOW* win) {
    if (!win) return ERR;
    const int key = end_aware_key(win);
    if (key == KEY_RESIZE) {
        redraw_mark(REDRAW_LAYOUT);
        screen_draw_marked();
    }
    return key;
}

int run_dialog(const dialog_def& d) {
    const auto open = [&d] { return open_dialog(place_dialog(d.rows, d.cols, LINES, COLS)); };
    WINDOW* win = open();
    int key = ERR;
    for (;;) {
        // What was marked is drawn behind the dialog, and the dialog over it.
        if (screen_draw_marked() && win) touchwin(win);
        if (win) {
            d.draw(win, d.state);
            wrefresh(win);
        }
        key = dialog_key(win);
        if (key == KEY_RESIZE) {
            close_dialog(win);
            win = open();
            continue;
        }
        if (key == ERR || d.take_key(d.state, key)) break;
    }
    close_dialog(win);
    redraw_mark(REDRAW_ALL);
    screen_draw_marked();
    return key;
}
