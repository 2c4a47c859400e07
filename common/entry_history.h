// The history of entered lines: a ring of the last 100, browsed with Up and
// Down, the text being typed kept aside while browsing. Each client owns one
// ring, with slots of the size its input line needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr int32_t HISTORY_LINES = 100;

// A ring of lines of at most LineBytes - 1 bytes each; every stored text is
// also NUL-terminated in its slot.
template <std::size_t LineBytes>
struct entry_history {
    char buf[HISTORY_LINES][LineBytes] = {};
    int32_t len[HISTORY_LINES] = {};
    int32_t head = 0;          // the slot written by the next stored line
    int32_t count = 0;         // lines stored, 0 to 100
    int32_t pos = -1;          // -1 not browsing, 0 the newest line, count - 1 the oldest
    char save[LineBytes] = {}; // the text being typed when browsing began
    int32_t save_len = 0;
};

// Copies text into a slot of `size` bytes, cut to size - 1 bytes without
// splitting a UTF-8 character, and NUL-terminated; returns the length kept.
int32_t history_copy(char* slot, std::size_t size, std::string_view text);

// The line at browsing position p (0 the newest, count - 1 the oldest).
template <std::size_t N>
[[nodiscard]] std::string_view history_line(const entry_history<N>& h, int32_t p) {
    const int32_t slot = ((h.head - 1 - p) % HISTORY_LINES + HISTORY_LINES) % HISTORY_LINES;
    return {h.buf[slot], static_cast<std::size_t>(h.len[slot])};
}

// Stores an entered line as the newest (repeats included; an empty one is
// not stored; when the ring is full it overwrites the oldest) and ends browsing.
template <std::size_t N>
void history_add(entry_history<N>& h, std::string_view line) {
    h.pos = -1;
    if (line.empty()) return;
    h.len[h.head] = history_copy(h.buf[h.head], N, line);
    h.head = (h.head + 1) % HISTORY_LINES;
    if (h.count < HISTORY_LINES) h.count++;
}

// Up: the next older line, or the oldest again; the first Up keeps `current`
// (the text being typed) to be given back by Down. Returns false, and leaves
// `shown` alone, when the history is empty.
template <std::size_t N>
[[nodiscard]] bool history_up(entry_history<N>& h, std::string_view current,
                              std::string_view& shown) {
    if (h.count == 0) return false;
    if (h.pos == -1) {
        h.save_len = history_copy(h.save, N, current);
        h.pos = 0;
    } else if (h.pos < h.count - 1) {
        h.pos++;
    }
    shown = history_line(h, h.pos);
    return true;
}

// Down: the next newer line, and after the newest the text kept at the first
// Up. Returns false when not browsing.
template <std::size_t N>
[[nodiscard]] bool history_down(entry_history<N>& h, std::string_view& shown) {
    if (h.pos == -1) return false;
    h.pos--;
    shown = h.pos == -1 ? std::string_view(h.save, static_cast<std::size_t>(h.save_len))
                        : history_line(h, h.pos);
    return true;
}

// Ends browsing without storing a line (a line that is kept out of the history).
template <std::size_t N>
void history_end_browsing(entry_history<N>& h) {
    h.pos = -1;
}

// Empties the ring and every slot, as at program start.
template <std::size_t N>
void history_reset(entry_history<N>& h) {
    std::memset(h.buf, 0, sizeof h.buf);
    std::memset(h.len, 0, sizeof h.len);
    std::memset(h.save, 0, sizeof h.save);
    h.head = h.count = h.save_len = 0;
    h.pos = -1;
}
