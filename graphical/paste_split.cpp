// Cutting text for the input entry.
#include "paste_split.h"

#include <cstdio>

namespace {

bool continues_character(unsigned char b) {
    return (b & 0xc0) == 0x80;
}

} // namespace

std::size_t utf8_chars(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char b : text)
        if (!continues_character(b)) ++n;
    return n;
}

bool entry_holds(std::string_view text, int max_chars) {
    if (text.size() > EntryTextBytes) return false;
    return max_chars <= 0 || utf8_chars(text) <= static_cast<std::size_t>(max_chars);
}

std::size_t entry_piece(std::string_view text, int max_chars) {
    std::size_t end = 0, chars = 0;
    while (end < text.size()) {
        if (max_chars > 0 && chars == static_cast<std::size_t>(max_chars)) break;
        std::size_t next = end + 1;
        while (next < text.size() && continues_character(static_cast<unsigned char>(text[next])))
            ++next;
        if (next > EntryTextBytes) break;
        end = next;
        ++chars;
    }
    return end;
}

void format_cut_message(char (&out)[CutMessageSize], int max_chars) {
    int n = max_chars > 0 ? max_chars : EntryNominalChars;
    char digits[16];
    int len = std::snprintf(digits, sizeof digits, "%d", n);
    char grouped[24];
    int g = 0;
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0) grouped[g++] = ',';
        grouped[g++] = digits[i];
    }
    grouped[g] = '\0';
    std::snprintf(out, sizeof out, "Pasted text cut to %s characters", grouped);
}
