// UTF-8 validation and the Latin-1 fallback for bytes that are not UTF-8.
#include "display_text.h"

#include <cstring>

// Stops before the first character that does not fit whole, so a caller can resume at `used`. The
// output can outgrow the input: a NUL takes three bytes.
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
        // A byte that is not part of a longer sequence is encoded by its own value: a lone 0xE9
        // becomes the two bytes C3 A9.
        if (n == 1 || n == 0) {
            unsigned cp = b;
            if (b == 0)
                cp = 0x2400;
            else if (b == 0x07 && bel_to_space)
                cp = ' ';
            char tmp[4];
            const auto len = static_cast<std::size_t>(utf8_encode(cp, tmp));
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
    // One byte is held back, so `written` is at most the size less one and the terminator fits
    // even when the text is cut.
    converted_text c = to_display_text(in, out.first(out.size() - 1));
    out[c.written] = '\0';
}
