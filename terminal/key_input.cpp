// The keyboard read in blocks: plain bytes directly, the rest through curses.
#include "key_input.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct key_input_state {
    int to_curses = -1; // the pipe's write end
    bool active = false;
    bool curses_holds = false; // bytes handed to curses that it has not given back as keys
};
key_input_state state;
unsigned char block[KEY_BLOCK_BYTES];

bool plain(unsigned char c) {
    return (c >= 32 && c <= 126) || c >= 128 || c == '\r' || c == '\n';
}

// Hands bytes to curses; the pipe holds far more than one block, and curses
// empties it before the next block is read.
void to_curses(const unsigned char* data, size_t len) {
    while (len > 0) {
        const ssize_t n = write(state.to_curses, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        len -= static_cast<size_t>(n);
    }
    state.curses_holds = true;
}

} // namespace

size_t key_plain_prefix(const unsigned char* data, size_t len) {
    size_t i = 0;
    while (i < len && plain(data[i])) i++;
    return i;
}

FILE* key_input_start() {
    int p[2];
    if (!isatty(STDIN_FILENO) || pipe2(p, O_CLOEXEC) != 0) return nullptr;
    FILE* f = fdopen(p[0], "r");
    if (!f) {
        close(p[0]);
        close(p[1]);
        return nullptr;
    }
    state.to_curses = p[1];
    state.active = true;
    return f;
}

bool key_input_active() {
    return state.active;
}

key_pump key_input_pump(void (*take)(int key)) {
    key_pump r{0, false};
    if (!state.active || state.curses_holds) return r;
    // Only what is there: in cbreak mode a read after poll said so returns
    // at once with what the terminal has.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return r;
    const ssize_t n = read(STDIN_FILENO, block, sizeof block);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) r.at_end = true;
    if (n <= 0) return r;
    const size_t len = static_cast<size_t>(n);
    const size_t direct = take ? key_plain_prefix(block, len) : 0;
    for (size_t i = 0; i < direct; i++) take(block[i]);
    r.plain = static_cast<int>(direct);
    if (direct < len) to_curses(block + direct, len - direct);
    return r;
}

void key_input_drained() {
    state.curses_holds = false;
}

void key_input_reset() {
    state.curses_holds = false;
}
