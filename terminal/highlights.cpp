// The highlight words and the notice of highlighted lines out of view.
#include "highlights.h"

#include "highlight.h"

#include <cstring>
#include <time.h>

namespace {

constexpr int64_t BELL_GAP_MS = 10'000;

struct highlight_state {
    highlight_words words;
    // What the words were made from, to see a change cheaply.
    char list[512];
    char user[80];
    bool configured;
    int32_t unseen[2];
    bool bell_due;
    int64_t last_bell_ms = -1; // none yet
};
highlight_state state;

// Monotonic time, so that setting the system clock neither holds the bell back nor brings it
// early.
int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// The size test comes first: it keeps kept[s.size()] inside the array, and a text that keep() had
// to cut counts as changed. The final NUL test tells "ab" from a kept "abc".
bool same(const char* kept, std::size_t size, std::string_view s) {
    return s.size() < size && std::strncmp(kept, s.data(), s.size()) == 0 && kept[s.size()] == '\0';
}

void keep(char* kept, std::size_t size, std::string_view s) {
    const std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(kept, s.data(), n);
    kept[n] = '\0';
}

} // namespace

void highlights_configure(std::string_view list, std::string_view user_name) {
    // Without the configured flag, empty arguments would match the empty copies left by a reset.
    if (state.configured && same(state.list, sizeof state.list, list) &&
        same(state.user, sizeof state.user, user_name))
        return;
    keep(state.list, sizeof state.list, list);
    keep(state.user, sizeof state.user, user_name);
    // The words come from the full arguments, not from the copies, which may be cut.
    highlight_set(state.words, list, user_name);
    state.configured = true;
}

bool highlights_match(std::string_view line) {
    return state.words.count > 0 && highlight_match(state.words, line);
}

void highlights_unseen(int pane) {
    state.unseen[pane == 0 ? 0 : 1]++;
    const int64_t now = now_ms();
    // The gap runs from the last request, not from when it was taken: after one at 5000 ms, a line
    // at 14999 is only counted, and one at 15000 asks again.
    if (state.last_bell_ms < 0 || now - state.last_bell_ms >= BELL_GAP_MS) {
        state.bell_due = true;
        state.last_bell_ms = now;
    }
}

int32_t highlights_new_count(int32_t out_scroll, int32_t mon_scroll) {
    if (out_scroll == 0) state.unseen[0] = 0;
    if (mon_scroll == 0) state.unseen[1] = 0;
    return state.unseen[0] + state.unseen[1];
}

bool highlights_take_bell() {
    const bool due = state.bell_due;
    state.bell_due = false;
    return due;
}

void highlights_reset() {
    highlight_reset(state.words);
    state.list[0] = state.user[0] = '\0';
    state.configured = false;
    state.unseen[0] = state.unseen[1] = 0;
    state.bell_due = false;
    // Lets the next unseen line ask for a bell at once.
    state.last_bell_ms = -1;
}
