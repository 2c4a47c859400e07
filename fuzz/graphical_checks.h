// What the fuzz targets of ZAVDorlink share: a check that stops the fuzzer
// with a finding, and the cutting of an input into receives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#define GFUZZ_CHECK(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);              \
            __builtin_abort();                                                                     \
        }                                                                                          \
    } while (0)

// The next receive of an input laid out as length bytes, each followed by
// that many bytes (0 stands for 512, the most one receive takes); the last
// one may be cut short by the end of the input. Returns an empty span at the end.
inline std::span<const unsigned char> next_receive(const uint8_t*& p, const uint8_t* end) {
    if (p >= end) return {};
    size_t n = *p++ == 0 ? 512 : p[-1];
    if (n > static_cast<size_t>(end - p)) n = static_cast<size_t>(end - p);
    std::span<const unsigned char> r(p, n);
    p += n;
    return r;
}
