// Ending the program when its terminal ends or a signal asks for it.
#include "program_end.h"

#include "key_input.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t end_signal = 0;
void (*close_session)() = nullptr;

// Async-signal-safe: it only notes the signal.
void note_end_signal(int signo) {
    end_signal = signo;
}

// A blocking key read wakes up this often to look for a signal that came
// just before it began waiting.
constexpr int KEY_WAIT_MS = 1000;

} // namespace

void end_signals_install() {
    struct sigaction sa {};
    sa.sa_handler = note_end_signal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a signal ends the wait that it interrupts, so it is seen at once.
    sa.sa_flags = 0;
    for (int signo : {SIGHUP, SIGTERM, SIGINT}) sigaction(signo, &sa, nullptr);
}

int end_signal_pending() {
    return end_signal;
}

const char* end_reason(int signo) {
    switch (signo) {
    case 0: return "keyboard input ended";
    case SIGHUP: return "the terminal hung up (SIGHUP)";
    case SIGTERM: return "terminated (SIGTERM)";
    case SIGINT: return "interrupted (SIGINT)";
    default: return "ended by a signal";
    }
}

bool keyboard_at_end(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

void program_end_closes(void (*close)()) {
    close_session = close;
}

void end_program(const char* reason) {
    if (close_session) close_session();
    endwin();
    fprintf(stderr, "dorlink: %s\n", reason);
    exit(1);
}

void end_if_asked() {
    if (const int signo = end_signal) end_program(end_reason(signo));
}

int end_aware_key(WINDOW* win) {
    // With the keyboard read in blocks, curses's keys come through its pipe:
    // the keyboard is waited on here and all it has is handed over.
    const bool blocks = key_input_active();
    wtimeout(win, blocks ? 0 : KEY_WAIT_MS);
    // No key although input is ready means end of file or a terminal that
    // hung up; twice in a row, so that a key that came between the read and
    // the check is not taken for it.
    int no_key_but_ready = 0;
    for (;;) {
        end_if_asked();
        const int key = wgetch(win);
        if (key != ERR) return key;
        end_if_asked();
        bool at_end = false;
        if (blocks) {
            key_input_drained();
            pollfd p{STDIN_FILENO, POLLIN, 0};
            poll(&p, 1, key_input_holds() ? 0 : KEY_WAIT_MS);
            at_end = key_input_pump(nullptr).at_end;
        }
        if (!at_end && !keyboard_at_end(STDIN_FILENO))
            no_key_but_ready = 0;
        else if (++no_key_but_ready >= 2)
            end_program(end_reason(0));
    }
}

void program_end_reset() {
    end_signal = 0;
}
