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
    h.first[static_cast<unsigned char>(out.text[0])] = true;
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
    h.first.fill(false);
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

bool highlight_match(const highlight_words& h, std::string_view line) {
    if (h.count == 0) return false;
    bool at_start = true; // the previous real byte was an edge
    for (std::size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ESC) {
            ++i; // the colour index
            continue;
        }
        if (at_start && h.first[fold(c)])
            for (int k = 0; k < h.count; ++k)
                if (matches_at(h.words[k], line, i)) return true;
        at_start = !is_word_byte(c);
    }
    return false;
}
