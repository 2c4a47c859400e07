// Finding text in the lines of a pane: letter case ignored, UTF-8 aware.
#include "search.h"

#include "text.h"

#include <cwctype>

namespace {

constexpr unsigned char ESC = 27;

// A stored line holds at most 511 bytes; room for more keeps a longer one
// searchable up to this many characters.
constexpr int32_t LINE_CHARS = 1024;

} // namespace

char32_t search_fold(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    // The small letter of the capital, so that letters with more than one
    // small form (final sigma and sigma, dotless forms) fold to one.
    const wint_t w = static_cast<wint_t>(c);
    return static_cast<char32_t>(towlower(towupper(w)));
}

bool search_prepare(search_needle& needle, std::string_view text) {
    needle.len = 0;
    for (size_t at = 0; at < text.size() && needle.len < SEARCH_TEXT_BYTES;)
        needle.chars[needle.len++] = search_fold(next_shown_char(text, &at));
    return needle.len > 0;
}

search_hit search_line(std::string_view line, const search_needle& needle) {
    const search_hit none{-1, -1};
    if (needle.len <= 0) return none;
    // The line's characters, folded, with the bytes where each begins and ends.
    char32_t chars[LINE_CHARS];
    int32_t starts[LINE_CHARS];
    int32_t ends[LINE_CHARS];
    int32_t n = 0;
    size_t at = 0;
    while (at < line.size() && n < LINE_CHARS) {
        if (static_cast<unsigned char>(line[at]) == ESC) {
            at += 2; // a colour code shows nothing
            continue;
        }
        starts[n] = static_cast<int32_t>(at);
        chars[n] = search_fold(next_shown_char(line, &at));
        ends[n++] = static_cast<int32_t>(at);
    }
    for (int32_t i = 0; i + needle.len <= n; i++) {
        int32_t k = 0;
        while (k < needle.len && chars[i + k] == needle.chars[k]) k++;
        if (k == needle.len) return {starts[i], ends[i + k - 1]};
    }
    return none;
}

search_found search_step(const search_lines& lines, int32_t from, search_direction dir,
                         const search_needle& needle) {
    const int32_t step = dir == search_direction::older ? -1 : 1;
    int32_t i = from + step;
    // A start outside the lines begins at the nearer end.
    if (i >= lines.count) i = step < 0 ? lines.count - 1 : lines.count;
    if (i < 0) i = step < 0 ? -1 : 0;
    for (; i >= 0 && i < lines.count; i += step) {
        const search_hit hit = search_line(lines.line(lines.ctx, i), needle);
        if (hit.start >= 0) return {i, hit};
    }
    return {-1, {-1, -1}};
}
