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
