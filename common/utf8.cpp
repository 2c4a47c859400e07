// UTF-8 decoding, encoding and character boundaries.
#include "utf8.h"

int utf8_decode(const unsigned char* s, size_t n, char32_t* cp) {
    if (n == 0) return 0;
    const unsigned char c = s[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    // The bytes that may follow the lead byte first; every later one is 80 to BF.
    size_t need;
    char32_t v;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        v = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        v = c & 0x0Fu;
        if (c == 0xE0) lo = 0xA0; // no overlong forms
        if (c == 0xED) hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        v = c & 0x07u;
        if (c == 0xF0) lo = 0x90; // no overlong forms
        if (c == 0xF4) hi = 0x8F; // nothing beyond U+10FFFF
    } else {
        return -1;
    }
    for (size_t i = 1; i <= need; i++) {
        if (i >= n) return 0;
        if (s[i] < lo || s[i] > hi) return -1;
        lo = 0x80;
        hi = 0xBF;
        v = (v << 6) | (s[i] & 0x3Fu);
    }
    *cp = v;
    return static_cast<int>(need + 1);
}

std::size_t utf8_sequence_length(std::span<const unsigned char> in) {
    char32_t cp;
    const int n = utf8_decode(in.data(), in.size(), &cp);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

int utf8_encode(char32_t c, char* out) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (c < 0x80) {
        o[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

char32_t next_shown_char(std::string_view text, size_t* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data()) + *at;
    char32_t c;
    const int len = utf8_decode(b, text.size() - *at, &c);
    if (len <= 0) {
        ++*at;
        return b[0];
    }
    *at += static_cast<size_t>(len);
    return c;
}

size_t utf8_last_start(std::string_view s) {
    if (s.empty()) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    // A sequence is at most 4 bytes: look for its lead byte among the last four.
    for (size_t k = 2; k <= 4 && k <= s.size(); k++) {
        const size_t at = s.size() - k;
        char32_t cp;
        if (utf8_decode(b + at, k, &cp) == static_cast<int>(k)) return at;
    }
    return s.size() - 1;
}

std::size_t utf8_safe_cut(std::span<const unsigned char> text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // Look back at most three bytes for the start of a sequence that the cut would split.
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
        const std::size_t start = limit - back;
        const std::size_t n = utf8_sequence_length(text.subspan(start));
        if (n > back) return start;
        if (n != 0 && n <= back) break; // a whole character ends before the cut
    }
    return limit;
}
