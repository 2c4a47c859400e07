// The keys of "[Session 1]" that both clients share for highlights, macros
// and times on the lines: Highlight=, Macro1= to Macro12= and Timestamps=.
// Each is written only while it differs from its default (empty, empty, 0),
// so that a file without them is saved as it was.
#pragma once

#include "macro_text.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

inline constexpr std::size_t HIGHLIGHT_LIST_BYTES = 512;

struct session_keys {
    std::array<char, HIGHLIGHT_LIST_BYTES> highlight;              // the list as written, NUL-ended
    std::array<std::array<char, MACRO_BYTES>, MACRO_COUNT> macros; // unescaped, NUL-ended
    bool timestamps;
};

// Every key at its default.
void session_keys_reset(session_keys& k);
// Takes one key line of "[Session 1]", its value as the file holds it
// (escaped). False, with nothing changed, when the key is none of these.
bool session_keys_take(session_keys& k, std::string_view key, std::string_view value);

// One key as a save writes it: the value escaped, and whether it is at its
// default (and so not written where the file does not hold it).
inline constexpr std::size_t SESSION_KEY_VALUE_BYTES = 2 * MACRO_BYTES + 8;
struct session_key_line {
    std::array<char, 16> key;
    std::array<char, SESSION_KEY_VALUE_BYTES> value;
    bool is_default;
};
inline constexpr int SESSION_KEY_COUNT = 2 + MACRO_COUNT;
// All the keys, in the order a save writes them.
void session_keys_lines(const session_keys& k, std::span<session_key_line, SESSION_KEY_COUNT> out);
// Macro `n` (1 to 12), "" for another n.
[[nodiscard]] std::string_view session_macro(const session_keys& k, int n);
