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
