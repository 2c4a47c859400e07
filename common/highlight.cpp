// Matching the highlight words against a line without copying it: the line
// is walked once, and each word start whose first byte can begin a word is
// compared with the words that begin with it.
#include "highlight.h"

namespace {

constexpr unsigned char ESC = 0x1b;

constexpr unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

constexpr bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// A letter, a digit, or a byte of a UTF-8 sequence.
constexpr bool is_word_byte(unsigned char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Whether `s` reads as a callsign: letters and digits, at least one of each,
// and a digit that is not its last byte.
bool looks_like_callsign(std::string_view s) {
    bool letter = false, digit = false;
    for (unsigned char c : s) {
        if (is_digit(c))
            digit = true;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            letter = true;
        else
            return false;
    }
    return letter && digit;
}

bool same_folded(const highlight_word& a, std::string_view w) {
    if (a.len != w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (static_cast<unsigned char>(a.text[i]) != fold(static_cast<unsigned char>(w[i])))
            return false;
    return true;
}

void add_word(highlight_words& h, std::string_view w) {
    w = trim(w);
    if (w.empty() || w.size() >= HIGHLIGHT_WORD_BYTES || h.count >= HIGHLIGHT_WORDS) return;
    // A callsign written with its SSID ("N0CALL-7", often the user name)
    // matches the callsign with any SSID.
    std::size_t dash = w.rfind('-');
    if (dash != std::string_view::npos && dash > 0 && w.size() - dash >= 2 &&
        w.size() - dash <= 3 && is_digit(static_cast<unsigned char>(w[dash + 1])) &&
        is_digit(static_cast<unsigned char>(w.back())) && looks_like_callsign(w.substr(0, dash))) {
        w = w.substr(0, dash);
    }
    for (int i = 0; i < h.count; ++i)
        if (same_folded(h.words[i], w)) return;
    highlight_word& out = h.words[h.count++];
    for (std::size_t i = 0; i < w.size(); ++i) out.text[i] = fold(static_cast<unsigned char>(w[i]));
    out.len = w.size();
    const unsigned char first = static_cast<unsigned char>(out.text[0]) | 0x20;
    const unsigned char second = out.len > 1 ? static_cast<unsigned char>(out.text[1]) | 0x20 : 0;
    for (int i = 0; i < h.pairs; ++i)
        if (h.pair_first[i] == first && h.pair_second[i] == second) return;
    h.pair_first[h.pairs] = first;
    h.pair_second[h.pairs] = second;
    ++h.pairs;
}

// Skips colour codes at `i`; returns the index of the next real byte.
std::size_t skip_codes(std::string_view line, std::size_t i) {
    while (i < line.size() && static_cast<unsigned char>(line[i]) == ESC) i += 2;
    return i < line.size() ? i : line.size();
}

// Whether word `w` stands in `line` from `start` (a word start) to a word
// edge.
bool matches_at(const highlight_word& w, std::string_view line, std::size_t start) {
    std::size_t i = start;
    for (std::size_t k = 0; k < w.len; ++k) {
        i = skip_codes(line, i);
        if (i >= line.size() ||
            fold(static_cast<unsigned char>(line[i])) != static_cast<unsigned char>(w.text[k]))
            return false;
        ++i;
    }
    i = skip_codes(line, i);
    if (i >= line.size()) return true;
    // "-" is an edge too, so a callsign followed by its SSID ends here.
    return !is_word_byte(static_cast<unsigned char>(line[i]));
}

} // namespace

void highlight_reset(highlight_words& h) {
    h.count = 0;
    h.pairs = 0;
}

void highlight_set(highlight_words& h, std::string_view list, std::string_view user_name) {
    highlight_reset(h);
    add_word(h, user_name);
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        add_word(h, list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

namespace {

// Whether a word starts at `pos`: the byte there is no colour index, and the
// real byte before it (colour codes passed over) is an edge or none.
bool word_start(std::string_view line, std::size_t pos) {
    if (pos > 0 && static_cast<unsigned char>(line[pos - 1]) == ESC) return false;
    std::size_t j = pos;
    while (j >= 2 && static_cast<unsigned char>(line[j - 2]) == ESC) j -= 2;
    return j == 0 || !is_word_byte(static_cast<unsigned char>(line[j - 1]));
}

// Whether one of the words stands at `pos` as a whole word.
bool match_at(const highlight_words& h, std::string_view line, std::size_t pos) {
    if (!word_start(line, pos)) return false;
    const unsigned char c = fold(static_cast<unsigned char>(line[pos]));
    for (int k = 0; k < h.count; ++k)
        if (static_cast<unsigned char>(h.words[k].text[0]) == c &&
            matches_at(h.words[k], line, pos))
            return true;
    return false;
}

// Sixteen bytes, for the scan (the compiler's vector extension: SSE2 on
// x86-64, NEON on ARM, plain code elsewhere).
typedef unsigned char bytes16 __attribute__((vector_size(16)));
typedef signed char marks16 __attribute__((vector_size(16)));

} // namespace

namespace {

// The places among the sixteen bytes at `a` (and `b`, the same moved on by
// one) that may begin a word.
marks16 pair_marks(const highlight_words& h, const unsigned char* a_bytes,
                   const unsigned char* b_bytes) {
    bytes16 a, b;
    __builtin_memcpy(&a, a_bytes, 16);
    __builtin_memcpy(&b, b_bytes, 16);
    const bytes16 af = a | 0x20;
    const bytes16 bf = b | 0x20;
    const marks16 code = b == ESC;
    marks16 hit = {};
    for (int k = 0; k < h.pairs; ++k) {
        const marks16 second =
            h.pair_second[k] == 0 ? marks16{} - 1 : (bf == h.pair_second[k]) | code;
        hit |= (af == h.pair_first[k]) & second;
    }
    return hit;
}

bool any_mark(const marks16& m) {
    unsigned long long any[2];
    __builtin_memcpy(any, &m, 16);
    return (any[0] | any[1]) != 0;
}

} // namespace

bool highlight_match(const highlight_words& h, std::string_view line) {
    if (h.count == 0) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::size_t i = 0;
    // Sixteen places at a time; a place that may begin a word is looked at
    // again on its own.
    for (; i + 17 <= n; i += 16) {
        const marks16 hit = pair_marks(h, p + i, p + i + 1);
        if (!any_mark(hit)) continue;
        for (std::size_t j = 0; j < 16; ++j)
            if (hit[j] && match_at(h, line, i + j)) return true;
    }
    if (i == n) return false;
    // The last places, from a copy padded with NULs (a NUL begins no word).
    unsigned char tail[33] = {};
    __builtin_memcpy(tail, p + i, n - i);
    const std::size_t left = n - i;
    for (std::size_t at = 0; at < left; at += 16) {
        const marks16 hit = pair_marks(h, tail + at, tail + at + 1);
        if (!any_mark(hit)) continue;
        for (std::size_t j = 0; j < 16 && at + j < left; ++j)
            if (hit[j] && match_at(h, line, i + at + j)) return true;
    }
    return false;
}
