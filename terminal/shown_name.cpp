// Names from outside the program as dorlink may print them.
#include "shown_name.h"

#include "text.h"
#include "unsafe_chars.h"

#include <cstring>

size_t shown_name(std::string_view name, char* out, size_t out_size) {
    if (out_size == 0) return 0;
    size_t len = 0;
    for (size_t at = 0; at < name.size();) {
        // This call must advance at, since the loop has no step of its own.
        const char32_t c = next_shown_char(name, &at);
        char bytes[4];
        int n = 1;
        if (c < 0x20 || c == 0x7F || shows_as_placeholder(c))
            bytes[0] = '?';
        else
            n = utf8_encode(c, bytes);
        // The >= keeps one byte for the NUL: with out_size 4 and len 2, a two-byte character is
        // left out whole and 2 is returned.
        if (len + static_cast<size_t>(n) >= out_size) break;
        memcpy(out + len, bytes, static_cast<size_t>(n));
        len += static_cast<size_t>(n);
    }
    out[len] = '\0';
    return len;
}
