// Small text helpers shared by the parsers of dorlink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads a decimal number the way the settings file and the command line do:
// leading blanks are skipped, one sign is allowed, reading stops at the first
// non-digit, and text without digits gives 0. The value wraps modulo 2^32, so
// an unsigned mask such as 4294967295 reads as -1 (all 32 bits set).
[[nodiscard]] int32_t read_int(std::string_view s);

// Copies src into a field of dst_size bytes, cut to dst_size - 1 bytes and
// NUL-terminated. Does nothing when dst_size is 0.
void copy_cut(char* dst, size_t dst_size, std::string_view src);

// The valid UTF-8 sequence at the start of s (n bytes): returns its length, 1
// to 4, with its code point in *cp; 0 when the bytes end before a sequence
// that is valid so far is complete; -1 when the first byte begins no valid
// sequence (a stray continuation byte, an overlong form, a surrogate, a code
// point beyond U+10FFFF, or a lead byte followed by a byte that cannot go on).
[[nodiscard]] int utf8_decode(const unsigned char* s, size_t n, char32_t* cp);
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

// The columns that the terminal gives the character c in the current locale
// (0 for a combining mark, 2 for a wide character), or -1 when it cannot show
// it: unprintable, or not in the locale's character set (then a "?" stands
// for it). c is no ASCII control.
[[nodiscard]] int shown_cols(char32_t c);
