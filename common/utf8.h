// UTF-8 for both clients: decoding one character, encoding one, and finding
// where a text may be cut without splitting a character.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The valid UTF-8 sequence at the start of s (n bytes): returns its length, 1
// to 4, with its code point in *cp; 0 when the bytes end before a sequence
// that is valid so far is complete; -1 when the first byte begins no valid
// sequence (a stray continuation byte, an overlong form, a surrogate, a code
// point beyond U+10FFFF, or a lead byte followed by a byte that cannot go on).
// NUL is a valid one-byte sequence.
[[nodiscard]] int utf8_decode(const unsigned char* s, size_t n, char32_t* cp);
// Length of the valid UTF-8 sequence at the start of `in` (1 to 4), or 0 when
// it does not begin with a whole one.
[[nodiscard]] std::size_t utf8_sequence_length(std::span<const unsigned char> in);
// Writes the UTF-8 form of c (at most U+10FFFF) to out, which has room for 4
// bytes; returns its length.
int utf8_encode(char32_t c, char* out);
// The character that the bytes at text[*at] show: valid UTF-8 as its
// character, every other byte from 128 to 255 as the Latin-1 character of its
// value. Moves *at past it; *at must lie inside text.
[[nodiscard]] char32_t next_shown_char(std::string_view text, size_t* at);
// Where the last character of s begins: a valid sequence that ends at the end
// of s counts as one character, any other byte as one of its own.
[[nodiscard]] size_t utf8_last_start(std::string_view s);
// The longest prefix of `text` of at most `limit` bytes that does not cut a
// valid UTF-8 sequence in two.
[[nodiscard]] std::size_t utf8_safe_cut(std::span<const unsigned char> text, std::size_t limit);
