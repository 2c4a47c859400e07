// The main loop: waits on the keyboard and the node, and handles keys in normal mode.
#include "main_loop.h"

#include "auto_reconnect.h"
#include "client.h"
#include "colours.h"
#include "connection.h"
#include "file_prompt.h"
#include "file_send.h"
#include "highlights.h"
#include "input.h"
#include "key_input.h"
#include "keys.h"
#include "macros.h"
#include "menu.h"
#include "panes.h"
#include "program_end.h"
#include "reconnect.h"
#include "redraw.h"
#include "screen.h"
#include "search_mode.h"
#include "settings.h"
#include "stream_split.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <curses.h>
#include <initializer_list>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int64_t KEY_BATCH_US = 20000;
constexpr char SERVER_CLOSED[] = "\n*** Server closed connection ***\n";
constexpr char NOT_CONNECTED[] = "Not connected -- Ctrl+A to open menu.\n";

char recv_buf[1024];

// The main loop's own state.
struct main_loop_state {
    uint32_t prompt_seen = UINT32_MAX; // out_changes at the last look for a password prompt
};
main_loop_state state;
char echo_buf[516]; // "> ", 511 characters and a newline

bool is_scroll_key(int key) {
    return key == KEY_PPAGE || key == KEY_NPAGE || key == KEY_HOME || key == KEY_END;
}

// Stores the line in the history and sends it with a carriage return, or
// says that there is no connection to send it on.
void enter_line() {
    if (input_len == 0) return;
    // A line typed at the node's password prompt reaches the node as typed;
    // the screen, the log and the history get asterisks or nothing.
    const bool secret = input_secret;
    if (secret)
        input_end_secret_line(); // also terminates input_buf
    else
        hist_store_line(); // also terminates input_buf
    if (connected && !send_queue_fits(input_len + 1)) {
        // A node that takes nothing more: the line stays in the history
        // (unless it is a password).
        out_notice(SEND_QUEUE_FULL, pair_attr(PAIR_RED));
    } else if (connected) {
        char masked[INPUT_BYTES + 1];
        const int32_t masked_len =
            secret ? mask_text(input_buf, input_len, masked, sizeof masked - 2) : 0;
        masked[masked_len] = '\r';
        // The line and its carriage return go in one send (and one log write).
        char line[INPUT_BYTES + 1];
        memcpy(line, input_buf, static_cast<size_t>(input_len));
        line[input_len] = '\r';
        if (secret)
            tcp_send_masked(line, input_len + 1, masked, masked_len + 1);
        else
            tcp_send(line, input_len + 1);
        masked[masked_len] = '\0';
        int n = snprintf(echo_buf, sizeof echo_buf, "> %s\n", secret ? masked : input_buf);
        if (n >= static_cast<int>(sizeof echo_buf)) n = sizeof echo_buf - 1;
        out_own_text({echo_buf, static_cast<size_t>(n)}, pair_attr(PAIR_CYAN, true));
    } else {
        out_notice(NOT_CONNECTED, pair_attr(PAIR_YELLOW));
    }
    input_len = 0;
}

void relabel_output() {
    if (sep_win) fill_sep(sep_win, output_title());
}

int32_t upper_bound(int32_t count) {
    return count > 1 ? count - 1 : 0;
}

void output_page_back() {
    if (!out_win) return;
    out_scroll = scroll_page_back(out_scroll, getmaxy(out_win), out_sbuf_count);
    scrl_redraw_out();
    relabel_output();
}

void output_page_forward() {
    if (!out_win || out_scroll <= 0) return;
    out_scroll = scroll_page_forward(out_scroll, getmaxy(out_win));
    scrl_redraw_out();
    relabel_output();
}

void monitor_page_back() {
    if (!mon_win || !mon_visible) return;
    mon_scroll = scroll_page_back(mon_scroll, getmaxy(mon_win), mon_sbuf_count);
    scrl_redraw_mon();
}

void monitor_page_forward() {
    if (!mon_win || !mon_visible || mon_scroll <= 0) return;
    mon_scroll = scroll_page_forward(mon_scroll, getmaxy(mon_win));
    scrl_redraw_mon();
}

// Microseconds on a clock that never steps.
int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Whether more from the node is waiting and no key is.
bool only_socket_waiting() {
    pollfd p[2] = {{sock, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(p, 2, 0) <= 0) return false;
    return (p[0].revents & POLLIN) && !(p[1].revents & POLLIN);
}

// The highlight words: the list and the user name of the host connected to.
void configure_highlights() {
    const bool on = connected && current_host >= 0 && current_host < num_hosts;
    highlights_configure(shared_keys.highlight.data(), on ? hosts[current_host].username : "");
}

// Takes what the node sent, block by block as it comes, and draws it at once:
// when nothing more is waiting, when a key is, or PANE_HOLD_US after the first
// block, so that a flood costs a few dozen screen updates a second rather
// than one per block. A closed connection or a read error ends it.
void read_socket() {
    const int64_t start = now_us();
    configure_highlights();
    panes_hold();
    for (;;) {
        const ssize_t n = recv(sock, recv_buf, sizeof recv_buf - 1, 0);
        if (n > 0) {
            zav_process(recv_buf, static_cast<int>(n));
            if (only_socket_waiting() && now_us() - start < PANE_HOLD_US) continue;
            panes_flush();
            draw_input();
            return;
        }
        panes_flush();
        // Nothing there after all, or a signal came first: try again next cycle.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        out_notice(SERVER_CLOSED, pair_attr(PAIR_RED));
        tcp_disconnect();
        reconnect_on_close();
        return;
    }
}

} // namespace

int32_t scroll_page_back(int32_t scroll, int32_t page, int32_t count) {
    const int32_t s = scroll + page;
    const int32_t bound = upper_bound(count);
    return s < bound ? s : bound;
}

int32_t scroll_page_forward(int32_t scroll, int32_t page) {
    const int32_t s = scroll - page;
    return s > 0 ? s : 0;
}

// Looks at the node's newest text only when the output pane has changed since
// the last look: a paste of megabytes would otherwise scan the newest line
// once for every key. Only the newest text of the current session counts: when a new session
// begins, a secret line of the one before ends (the new session's own
// notice, "Connected to ...", is the newest text then). A session that ends
// keeps the mask, so that a password being typed stays hidden.
void watch_password_prompt() {
    if (input_watch_session(connected != 0)) redraw_mark(REDRAW_INPUT);
    if (state.prompt_seen == out_changes) return;
    state.prompt_seen = out_changes;
    input_watch_prompt(newest_pane_text(pane_id::output));
}

void main_loop_reset() {
    state = {};
}

void handle_key(int key) {
    // What the node sent last decides whether the line now typed is a password.
    watch_password_prompt();
    if (search_take_key(key)) return;
    if (file_prompt_take_key(key)) return;
    if (const int macro = macro_for_function_key(key)) {
        send_macro(macro);
        return;
    }
    switch (key) {
    case KEY_CTRL_A:
    case KEY_F(10): open_menu(); return; // F10 for terminals whose multiplexer takes Ctrl+A
    case KEY_BS:
    case KEY_DEL:
    case KEY_BACKSPACE: input_backspace(); return;
    case KEY_LF:
    case KEY_CR:
    case KEY_ENTER: enter_line(); return;
    case KEY_UP: hist_up(); return;
    case KEY_DOWN: hist_down(); return;
    case KEY_PPAGE: output_page_back(); return;
    case KEY_NPAGE: output_page_forward(); return;
    case KEY_HOME: monitor_page_back(); return;
    case KEY_END: monitor_page_forward(); return;
    case KEY_RESIZE: redraw_mark(REDRAW_LAYOUT); return;
    case KEY_ESC:
        // A file being sent stops after its current line; else the connect
        // that waits, if any, is given up.
        if (file_send_active())
            file_send_stop();
        else
            (void)cancel_connect();
        return;
    default: break;
    }
    // Bytes 128 to 255 come one at a time, so a UTF-8 character takes as many places.
    if ((key >= 32 && key <= 126) || (key >= 128 && key <= 255)) input_add_byte(key);
}

namespace {

void plain_key(int key) {
    handle_key(key);
}

} // namespace

bool take_keys(int* taken) {
    // A paste of megabytes arrives as one long run of keys: the input area
    // is drawn once for the keys taken together, so are the echoes of the
    // lines entered (the panes are held), and after KEY_BATCH_US the main
    // loop gets its turn (the send queue, the node, the status clock) before
    // the rest is taken.
    const int64_t start = now_us();
    panes_hold();
    bool stale = false;
    bool more = false;
    int count = 0;
    for (;;) {
        // The keyboard in blocks: the plain bytes of a block are handled
        // here; the rest goes to curses, which gives it below as keys.
        const key_pump block = key_input_pump(plain_key);
        count += block.plain;
        if (block.plain > 0) stale = true;
        // Without an input window (a terminal too small for the layout) the
        // keys are read from the whole screen, which is set up the same way.
        const int key = wgetch(input_win ? input_win : stdscr);
        if (key == ERR) {
            key_input_drained();
            if (block.plain == 0) break;
            if (now_us() - start >= KEY_BATCH_US) {
                more = true;
                break;
            }
            continue;
        }
        count++;
        // The menu opens over what was typed, so that must be on screen first,
        // and the dialogs draw the panes again when they close.
        const bool menu = key == KEY_CTRL_A || key == KEY_F(10);
        if (menu) {
            panes_flush();
            if (stale) draw_input();
        }
        handle_key(key);
        if (menu) panes_hold();
        if (!is_scroll_key(key))
            stale = true;
        else if (input_win && !stale)
            wrefresh(input_win);
        if (now_us() - start >= KEY_BATCH_US) {
            more = true;
            break;
        }
    }
    panes_flush();
    if (stale) redraw_mark(REDRAW_INPUT);
    screen_draw_marked();
    if (taken) *taken = count;
    // A held Esc sequence start goes to curses on the next pass, whole or alone.
    return more || key_input_holds();
}

void interactive_loop() {
    draw_input();
    // The signals that end the program are held back except during the wait,
    // so that one that comes just before the wait still ends it at once.
    sigset_t end_signals, wait_mask;
    sigemptyset(&end_signals);
    for (int signo : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&end_signals, signo);
    // Cycles in a row in which the keyboard was ready but gave no key: it is
    // at its end (end of file, or the terminal hung up).
    int no_key_but_ready = 0;
    bool keys_left = false;
    for (;;) {
        reconnect_run();
        configure_highlights();
        file_send_pump();
        // The status line's clock, and whatever the features marked.
        redraw_mark(REDRAW_STATUS);
        screen_draw_marked();
        // A password prompt that just came shows the line typed so far as
        // asterisks; a session that came or went ends a secret line.
        const bool was_secret = input_secret;
        watch_password_prompt();
        if (input_secret != was_secret) draw_input();

        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(STDIN_FILENO, &readable);
        int max_fd = STDIN_FILENO;
        const bool net = connected && sock >= 0 && sock < FD_SETSIZE;
        // The socket is waited on for writing only while bytes wait to be sent.
        const bool sending = net && send_queue_length() > 0;
        if (net) {
            FD_SET(sock, &readable);
            if (sending) FD_SET(sock, &writable);
            if (sock > max_fd) max_fd = sock;
        }
        // A connect that waits for the node is waited on with the keys, up to
        // its time limit; a reconnect wait wakes the loop when its count
        // changes.
        const int connecting = connect_wait_fd();
        int64_t wait_us = 1'000'000;
        if (connecting >= 0) {
            FD_SET(connecting, &writable);
            if (connecting > max_fd) max_fd = connecting;
            const int64_t left = connect_wait_left_us();
            if (left < wait_us) wait_us = left;
        }
        const int32_t wake_ms = reconnect_wake_ms();
        if (wake_ms >= 0 && int64_t{wake_ms} * 1000 < wait_us) wait_us = int64_t{wake_ms} * 1000;
        // Keys left over from a long paste may already be inside curses: no waiting then.
        if (keys_left) wait_us = 0;
        const timespec timeout{static_cast<time_t>(wait_us / 1'000'000),
                               static_cast<long>(wait_us % 1'000'000) * 1000};
        sigprocmask(SIG_BLOCK, &end_signals, &wait_mask);
        end_if_asked();
        const int ready = pselect(max_fd + 1, &readable, &writable, nullptr, &timeout, &wait_mask);
        sigprocmask(SIG_SETMASK, &wait_mask, nullptr);
        end_if_asked();
        connect_check();

        // A resize interrupts the wait, and curses hands over its resize key
        // only when asked for keys: take them now rather than at the next
        // keystroke. A resize that came just before the wait is taken when the
        // wait times out.
        if (ready <= 0) {
            keys_left = take_keys();
            continue;
        }
        if (sending && FD_ISSET(sock, &writable)) {
            send_queue_flush();
            file_send_pump();
        }
        if (net && sock >= 0 && FD_ISSET(sock, &readable)) read_socket();
        // Keys are asked for after every wait, not only when the keyboard is
        // readable: a resize that came while the node's text was being taken
        // is known to curses only, and a steady stream from the node would
        // keep the wait from ever timing out.
        int taken = 0;
        keys_left = take_keys(&taken);
        if (!FD_ISSET(STDIN_FILENO, &readable)) continue;
        if (taken > 0 || !keyboard_at_end(STDIN_FILENO))
            no_key_but_ready = 0;
        else if (++no_key_but_ready >= 2)
            end_program(end_reason(0));
    }
}
