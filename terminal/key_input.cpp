// The keyboard read in blocks: plain bytes directly, the rest through curses.
#include "key_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct key_input_state {
    int to_curses = -1; // the pipe's write end
    bool active = false;
    bool curses_holds = false; // bytes handed to curses that it has not given back as keys
    // The start of an Esc sequence that a read cut off, held back until the
    // next read brings the rest: curses waits for the rest on the pipe, which
    // nothing fills while it waits.
    unsigned char held[KEY_HELD_MAX];
    size_t held_len = 0;
};
key_input_state state;
unsigned char block[KEY_HELD_MAX + KEY_BLOCK_BYTES];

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

size_t key_cut_sequence(const unsigned char* data, size_t len) {
    size_t esc = len;
    for (size_t i = len; i > 0 && len - i < KEY_HELD_MAX; i--) {
        if (data[i - 1] == 27) {
            esc = i - 1;
            break;
        }
    }
    if (esc == len) return 0;
    const size_t tail = len - esc;
    if (tail == 1) return tail; // Esc alone: a sequence may follow
    const unsigned char kind = data[esc + 1];
    if (kind == 'O') return tail == 2 ? tail : 0; // SS3: one byte after the O
    if (kind != '[') return 0;                    // Alt+key: complete
    // CSI: parameter and intermediate bytes until a final byte; the Linux
    // console's function keys put a second [ before their final letter.
    size_t i = esc + 2;
    if (i < len && data[i] == '[') return i + 1 < len ? 0 : tail;
    while (i < len && data[i] >= 0x20 && data[i] <= 0x3F) i++;
    return i == len ? tail : 0;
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
    // at once with what the terminal has. Held bytes wait a little for the
    // rest of their sequence, and then go to curses as they are (a lone Esc).
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, state.held_len > 0 ? KEY_HELD_WAIT_MS : 0) <= 0) {
        if (state.held_len > 0) {
            to_curses(state.held, state.held_len);
            state.held_len = 0;
        }
        return r;
    }
    const size_t held = state.held_len;
    memcpy(block, state.held, held);
    state.held_len = 0;
    const ssize_t n = read(STDIN_FILENO, block + held, KEY_BLOCK_BYTES);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) r.at_end = true;
    const size_t len = held + static_cast<size_t>(n > 0 ? n : 0);
    const size_t direct = take ? key_plain_prefix(block, len) : 0;
    for (size_t i = 0; i < direct; i++) take(block[i]);
    r.plain = static_cast<int>(direct);
    const size_t cut = r.at_end ? 0 : key_cut_sequence(block + direct, len - direct);
    if (direct + cut < len) to_curses(block + direct, len - direct - cut);
    memcpy(state.held, block + len - cut, cut);
    state.held_len = cut;
    return r;
}

bool key_input_holds() {
    return state.held_len > 0;
}

void key_input_drained() {
    state.curses_holds = false;
}

void key_input_reset() {
    state.curses_holds = false;
    state.held_len = 0;
}
