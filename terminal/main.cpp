// dorlink: a full-screen client for the TCP terminal port of a packet-radio node.
#include "client.h"
#include "colours.h"
#include "command_line.h"
#include "connection.h"
#include "key_input.h"
#include "log_view.h"
#include "main_loop.h"
#include "panes.h"
#include "ports.h"
#include "program_end.h"
#include "screen.h"
#include "session_log.h"
#include "settings.h"
#include "shown_name.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

// Whether the terminal that TERM names can position the cursor, which every
// part of the screen needs. A name that terminfo does not know is left to
// curses, which says so when it starts.
bool terminal_can_position() {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return err != 1; // 1: a hardcopy terminal
    const char* cup = tigetstr("cup");
    const bool can = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return can;
}

// Curses in cbreak mode without echo; keys decoded and read without waiting.
void start_screen() {
    // Curses reads its keys from the keyboard's block reader where it can.
    if (FILE* keys = key_input_start()) {
        if (!newterm(nullptr, stdout, keys)) {
            char name[64];
            shown_name(getenv("TERM") ? getenv("TERM") : "", name, sizeof name);
            fprintf(stderr, "Error opening terminal: %s.\n", name);
            exit(1);
        }
    } else {
        initscr();
    }
    cbreak();
    noecho();
    // Esc alone closes the dialogs: wait only briefly for the rest of a key's
    // sequence, unless the user has chosen the wait in ESCDELAY.
    if (!getenv("ESCDELAY")) set_escdelay(25);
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
    out_notice(line, pair_attr(PAIR_CYAN, true));
    if (num_hosts <= 0) {
        out_notice("No hosts configured. Ctrl+A then O to edit config.\n", pair_attr(PAIR_YELLOW));
    } else {
        snprintf(line, sizeof line, "Loaded %d host(s). Ctrl+A then C to connect.\n", num_hosts);
        out_notice(line, pair_attr(PAIR_WHITE));
    }
}

// What a signal or the keyboard's end closes before the program ends.
void close_session() {
    if (sock >= 0 || connected) tcp_disconnect();
    if (logging) close_log();
}

} // namespace

int main(int argc, char** argv) {
    const command_line cl = parse_command_line(argc, argv);
    switch (cl.action) {
    case command_line_action::run: break;
    case command_line_action::help: puts(USAGE_TEXT); return 0;
    case command_line_action::version: printf("dorlink %s\n", DORLINK_VERSION); return 0;
    case command_line_action::error:
        fprintf(stderr, "dorlink: %s\n%s\n", cl.problem, USAGE_TEXT);
        return 2;
    }
    ports_set_default_names();
    load_config();
    // The panes' storage is made once: for the lines the settings ask for,
    // or, for a log viewed, by the viewer for the whole log.
    const bool sized = cl.view_file || panes_size(scrollback_lines);
    pane_timestamps = shared_keys.timestamps ? 1 : 0;
    if (cl.view_file) {
        // A log's lines came at times it does not keep: they show none.
        pane_times_recorded = false;
        // The whole log goes into the panes before the screen is touched, so
        // that a file that cannot be read ends the program with one line.
        char why[1024];
        if (!view_log(cl.view_file, why, sizeof why)) {
            fprintf(stderr, "dorlink: %s\n", why);
            return 1;
        }
    }
    // Refused before the screen starts and before any connection: on such a
    // terminal the session would go on behind a screen that shows nothing.
    if (!terminal_can_position()) {
        char name[64];
        shown_name(getenv("TERM") ? getenv("TERM") : "", name, sizeof name);
        fprintf(stderr, "dorlink: this terminal (TERM=%s) cannot position the cursor\n", name);
        return 1;
    }
    setlocale(LC_ALL, "");
    end_signals_install();
    program_end_closes(close_session);
    start_screen();
    if (viewing()) {
        if (log_view_cut()) out_notice(LOG_VIEW_CUT_NOTICE, pair_attr(PAIR_RED));
        scrl_redraw_out();
        if (mon_visible) scrl_redraw_mon();
    } else {
        greet();
        out_notice(settings_notice(), pair_attr(PAIR_RED));
        if (!sized) {
            char line[96];
            snprintf(line, sizeof line, "Scrollback of %d lines: not enough memory, 500 kept.\n",
                     scrollback_lines);
            out_notice(line, pair_attr(PAIR_RED));
        }
        if (cl.connect_index >= num_hosts) {
            char line[96];
            snprintf(line, sizeof line, "No host %d: %d host(s) configured.\n", cl.connect_index,
                     num_hosts < 0 ? 0 : num_hosts);
            out_notice(line, pair_attr(PAIR_RED));
        } else if (cl.connect_index >= 0) {
            do_connect(cl.connect_index);
        }
    }
    interactive_loop();
}
