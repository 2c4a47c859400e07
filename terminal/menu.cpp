// The Ctrl+A menu (placeholder: a menu that closes on any key).
#include "menu.h"

#include "screen.h"

void open_menu() {
    WINDOW* w = newwin(13, 40, 0, 0);
    if (!w) return;
    draw_box(w);
    mvwaddstr(w, 0, 13, " Dorlink Menu ");
    wrefresh(w);
    wgetch(w);
    delwin(w);
    force_repaint();
}
