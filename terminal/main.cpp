// dorlink: a full-screen client for the TCP terminal port of a packet-radio node.
#include "client.h"
#include "cmdline.h"
#include "config.h"
#include "connection.h"
#include "main_loop.h"
#include "panes.h"
#include "ports.h"
#include "screen.h"

#include <clocale>
#include <cstdio>
#include <curses.h>

namespace {

void append_text(const char* text, attr_t attr) {
    int32_t n = 0;
    while (text[n]) n++;
    append_out(text, n, attr);
}

// Curses in cbreak mode without echo; keys decoded and read without waiting.
void start_screen() {
    initscr();
    cbreak();
    noecho();
    set_escdelay(25);
    init_colors();
    curs_set(1);
    // The whole screen reads keys like the input area, for the case that the
    // terminal is too small for the input area to exist.
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    create_windows();
    draw_status();
}

void greet() {
    char line[128];
    snprintf(line, sizeof line, "Dorlink v%s - Ctrl+A opens the menu\n", DORLINK_VERSION);
    append_text(line, pair_attr(PAIR_CYAN, true));
    if (num_hosts <= 0) {
        append_text("No hosts configured. Ctrl+A then O to edit config.\n", pair_attr(PAIR_YELLOW));
    } else {
        snprintf(line, sizeof line, "Loaded %d host(s). Ctrl+A then C to connect.\n", num_hosts);
        append_text(line, pair_attr(PAIR_WHITE));
    }
}

} // namespace

int main(int argc, char** argv) {
    const cmdline cl = parse_cmdline(argc, argv);
    if (cl.help) {
        puts(USAGE_TEXT);
        return 0;
    }
    ports_set_default_names();
    load_config();
    setlocale(LC_ALL, "");
    start_screen();
    greet();
    append_text(config_notice(), pair_attr(PAIR_RED));
    if (cl.connect_index >= 0) do_connect(cl.connect_index);
    interactive_loop();
}
