// UTF-8 validation and the Latin-1 fallback for bytes that are not UTF-8.
#include "display_text.h"

#include <cstring>

namespace {

bool continuation(unsigned char b) {
    return (b & 0xc0) == 0x80;
}

// Writes the UTF-8 form of code point `cp` (below 0x10000) and returns its length.
std::size_t encode(unsigned cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xc0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3f));
        return 2;
    }
    out[0] = static_cast<char>(0xe0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out[2] = static_cast<char>(0x80 | (cp & 0x3f));
    return 3;
}

} // namespace

std::size_t utf8_sequence_length(std::span<const unsigned char> in) {
    if (in.empty()) return 0;
    unsigned char b0 = in[0];
    if (b0 < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xbf; // allowed range of the second byte
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        n = 2;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        n = 3;
        if (b0 == 0xe0)
            lo = 0xa0; // no overlong forms
        else if (b0 == 0xed)
            hi = 0x9f; // no surrogates
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        n = 4;
        if (b0 == 0xf0)
            lo = 0x90; // no overlong forms
        else if (b0 == 0xf4)
            hi = 0x8f; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (in.size() < n || in[1] < lo || in[1] > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (!continuation(in[i])) return 0;
    return n;
}

converted_text to_display_text(std::span<const unsigned char> in, std::span<char> out,
                               bool bel_to_space) {
    std::size_t i = 0, o = 0;
    while (i < in.size()) {
        unsigned char b = in[i];
        if (b >= 0x20 && b < 0x80) { // the common case: plain ASCII
            if (o + 1 > out.size()) break;
            out[o++] = static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t n = utf8_sequence_length(in.subspan(i));
        if (n == 1 || n == 0) {
            unsigned cp = b;
            if (b == 0)
                cp = 0x2400;
            else if (b == 0x07 && bel_to_space)
                cp = ' ';
            char tmp[3];
            std::size_t len = encode(cp, tmp);
            if (o + len > out.size()) break;
            std::memcpy(out.data() + o, tmp, len);
            o += len;
            ++i;
        } else {
            if (o + n > out.size()) break;
            std::memcpy(out.data() + o, in.data() + i, n);
            o += n;
            i += n;
        }
    }
    return {i, o};
}

void display_copy(const char* raw, std::span<char> out) {
    if (out.empty()) return;
    auto in = std::span(reinterpret_cast<const unsigned char*>(raw), std::strlen(raw));
    converted_text c = to_display_text(in, out.first(out.size() - 1));
    out[c.written] = '\0';
}

std::size_t utf8_safe_cut(std::span<const unsigned char> text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // Look back at most three bytes for the start of a sequence that the cut would split.
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
        std::size_t start = limit - back;
        std::size_t n = utf8_sequence_length(text.subspan(start));
        if (n > back) return start;
        if (n != 0 && n <= back) break; // a whole character ends before the cut
    }
    return limit;
}
