// Turns the bytes a node sends (UTF-8, Latin-1 or any other 8-bit text) into
// valid UTF-8 for the toolkit, without losing a byte.
#pragma once

#include "utf8.h"

#include <cstddef>
#include <span>

struct converted_text {
    std::size_t used;    // input bytes consumed
    std::size_t written; // output bytes produced
};

// Converts as much of `in` as fits into `out`: valid UTF-8 sequences are
// copied as they are, every other byte becomes the Latin-1 character of its
// value, and NUL, which the toolkit refuses, becomes U+2400 (the symbol for
// null). With `bel_to_space` each BEL byte becomes a space. Never splits a
// character; `out` needs room for at least 4 bytes to make progress.
converted_text to_display_text(std::span<const unsigned char> in, std::span<char> out,
                               bool bel_to_space = false);

// The same for a NUL-terminated text into a NUL-terminated buffer (cut when it
// does not fit), for labels and titles made from settings.
void display_copy(const char* raw, std::span<char> out);
