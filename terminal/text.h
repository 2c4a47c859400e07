// Small text helpers shared by the parsers of dorlink.
#pragma once

#include "utf8.h"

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

// The columns that the terminal gives the character c in the current locale
// (0 for a combining mark, 2 for a wide character), or -1 when it cannot show
// it: unprintable, or not in the locale's character set (then a "?" stands
// for it). c is no ASCII control.
[[nodiscard]] int shown_cols(char32_t c);
