// Small text helpers shared by the parsers of dorlink.
#include "text.h"

#include <climits>
#include <cstring>
#include <cwchar>

int32_t read_int(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                            s[i] == '\v' || s[i] == '\f'))
        i++;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        i++;
    }
    // The sum is unsigned, so a number too large for 32 bits wraps instead of overflowing a signed
    // type: 4294967295 fills all 32 bits and the final cast turns it into -1.
    uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++)
        value = value * 10u + static_cast<uint32_t>(s[i] - '0');
    // Negating in unsigned arithmetic keeps the bit pattern: -2147483638 becomes 2147483658, which
    // is 0x8000000A.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

void copy_cut(char* dst, size_t dst_size, std::string_view src) {
    if (dst_size == 0) return;
    // The early return for 0 keeps dst_size - 1 from wrapping to a huge count. A 10-byte field
    // takes "nosuchservice" as "nosuchser".
    size_t n = src.size() < dst_size - 1 ? src.size() : dst_size - 1;
    memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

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
        // The bytes are judged in order, so a wrong byte is reported before a missing one: E2 41
        // gives -1, while E2 82 alone gives 0 because AC could still follow.
        if (i >= n) return 0;
        if (s[i] < lo || s[i] > hi) return -1;
        // The narrowed range applies to the second byte only; after it, the plain 80 to BF range
        // holds again.
        lo = 0x80;
        hi = 0xBF;
        // Each later byte adds six bits: for E2 82 AC, v goes from 2 to 0x82 to 0x20AC.
        v = (v << 6) | (s[i] & 0x3Fu);
    }
    *cp = v;
    return static_cast<int>(need + 1);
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
    // A sequence cut off by the end of the text (0) is treated like an invalid one (-1): one byte
    // is consumed, so a caller's loop moves forward either way.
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

int shown_cols(char32_t c) {
    if (c < 0x80) return 1;
    const auto wc = static_cast<wchar_t>(c);
    const int w = wcwidth(wc);
    if (w < 0) return -1;
    // In a locale that is not UTF-8 the terminal shows only the locale's own characters.
    char mb[MB_LEN_MAX];
    // A fresh zero state makes each conversion independent of earlier calls.
    mbstate_t st{};
    if (wcrtomb(mb, wc, &st) == static_cast<size_t>(-1)) return -1;
    return w;
}
