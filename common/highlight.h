// The highlight words: a comma list of words and the connected host's user
// name, each matched as a whole word, letter case aside, a callsign with any
// SSID. Both clients test every line that the node sends against them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr int HIGHLIGHT_WORDS = 32;
inline constexpr std::size_t HIGHLIGHT_WORD_BYTES = 64;

// One word, folded to lower case. A callsign given with its SSID ("N0CALL-7")
// is kept without it, so that it matches the callsign with any SSID or none.
struct highlight_word {
    std::array<char, HIGHLIGHT_WORD_BYTES> text;
    std::size_t len;
};

// The words of the list and the user name, and the first two bytes of each
// (with bit 0x20 set, which folds letters): a line is scanned 16 bytes at a
// time for those pairs, and only where one stands is a word compared.
struct highlight_words {
    std::array<highlight_word, HIGHLIGHT_WORDS> words;
    int count;
    std::array<unsigned char, HIGHLIGHT_WORDS> pair_first;
    std::array<unsigned char, HIGHLIGHT_WORDS> pair_second; // 0: a word of one byte
    int pairs;
};

// Sets the words from `list` (commas between words, blanks around them
// trimmed, empty items passed over) and `user_name` (none when empty).
// Words past HIGHLIGHT_WORDS, or longer than HIGHLIGHT_WORD_BYTES - 1 bytes,
// are left out.
void highlight_set(highlight_words& h, std::string_view list, std::string_view user_name);
// No words: nothing matches.
void highlight_reset(highlight_words& h);
// Whether `line` holds one of the words as a whole word. A word is bounded on
// each side by the line's edge or a byte that is neither a letter nor a digit
// (bytes of 0x80 and above count as letters: they are parts of UTF-8
// letters). A colour code (ESC and the one index byte after it) is passed
// over as if it were not there. A callsign word also matches when "-" and one
// or two digits follow it.
[[nodiscard]] bool highlight_match(const highlight_words& h, std::string_view line);
