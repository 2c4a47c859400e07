// Small text helpers shared by the parsers of dorlink.
#include "text.h"

#include <cstring>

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
    uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++)
        value = value * 10u + static_cast<uint32_t>(s[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

void copy_cut(char* dst, size_t dst_size, std::string_view src) {
    if (dst_size == 0) return;
    size_t n = src.size() < dst_size - 1 ? src.size() : dst_size - 1;
    memcpy(dst, src.data(), n);
    dst[n] = '\0';
}
