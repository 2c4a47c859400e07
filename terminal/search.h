// Finding text in the lines of a pane: letter case ignored, UTF-8 aware. The
// lines are read through a small accessor, so that this works on any storage
// and without a terminal.
#pragma once

#include <cstdint>
#include <string_view>

// A search text holds at most this many characters (the input line's limit).
inline constexpr int SEARCH_TEXT_BYTES = 512;

// The character with its letter case folded as the locale's character
// classes have it (towupper, then towlower): every letter that has a simple
// case mapping becomes its small form, ς and σ alike; every other character
// stays as it is. In the C locale only ASCII letters fold.
[[nodiscard]] char32_t search_fold(char32_t c);

// A search text as folded characters, ready for matching.
struct search_needle {
    char32_t chars[SEARCH_TEXT_BYTES];
    int32_t len; // 0: nothing to look for
};

// Folds the text into the needle; colour codes mean nothing in typed text.
// Returns false when the text holds no character.
bool search_prepare(search_needle& needle, std::string_view text);

// Where the first match stands in a stored line: bytes [start, end), or
// start -1 when the line holds none. Colour codes (ESC and one index byte) in
// the line are skipped, so a match may run across one.
struct search_hit {
    int32_t start;
    int32_t end;
};
[[nodiscard]] search_hit search_line(std::string_view line, const search_needle& needle);

// The lines searched: `count` of them, numbered from 0 (the oldest) to count - 1.
struct search_lines {
    int32_t count;
    std::string_view (*line)(const void* ctx, int32_t i);
    const void* ctx;
};

enum class search_direction { older, newer };

// The nearest line after `from` in the given direction that holds the
// needle, and where; line -1 when there is none. `from` may lie outside the
// lines (count to begin with the newest line, -1 to begin with the oldest).
struct search_found {
    int32_t line;
    search_hit hit;
};
[[nodiscard]] search_found search_step(const search_lines& lines, int32_t from,
                                       search_direction dir, const search_needle& needle);
