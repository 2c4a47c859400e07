// Finding the end of a run of text bytes eight bytes at a time, for the loops
// that take whole runs of received text instead of one byte per step.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first byte from s on (up to end) that lies outside 0x20 to Last (0x7E or
// 0x7F), or end. For eight bytes at once, a byte below 0x20 borrows into its
// top bit, a byte above Last carries into it or has it set already; a borrow
// or carry can flag only bytes above a byte that was flagged rightly, so the
// lowest flagged byte is always the first one outside the range.
template <unsigned char Last>
[[nodiscard]] inline const unsigned char* text_run_end(const unsigned char* s,
                                                       const unsigned char* end) {
    static_assert(Last >= 0x20 && Last <= 0x7F);
#if defined(__SSE2__)
    // Sixteen at a time: compared as signed bytes, 0x80 to 0xFF lie below 0x20.
    const __m128i first = _mm_set1_epi8(0x20);
    const __m128i last = _mm_set1_epi8(static_cast<char>(Last));
    while (end - s >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i out = _mm_or_si128(_mm_cmplt_epi8(v, first), _mm_cmpgt_epi8(v, last));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(out));
        if (mask) return s + std::countr_zero(mask);
        s += 16;
    }
#endif
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    constexpr uint64_t above = ones * (0x7F - Last);
    // Borrows and carries run towards the later bytes only on a little-endian
    // machine; elsewhere the plain loop below does all the work.
    while (std::endian::native == std::endian::little && end - s >= 8) {
        uint64_t x;
        memcpy(&x, s, sizeof x);
        const uint64_t flagged = (((x - 0x20 * ones) & ~x) | (x + above) | x) & highs;
        if (flagged) return s + std::countr_zero(flagged) / 8;
        s += 8;
    }
    while (s < end && *s >= 0x20 && *s <= Last) s++;
    return s;
}

// Copies the run of bytes 0x20 to Last that starts at s into dst, at most
// `room` bytes of it, sets *copied to the count copied and returns the end of
// the whole run (what did not fit is skipped). While room lasts, sixteen
// bytes at a time are copied and looked at together; what is copied past
// the run's end lies within room and is not counted.
template <unsigned char Last>
[[nodiscard]] inline const unsigned char* copy_text_run(unsigned char* dst, int room,
                                                        const unsigned char* s,
                                                        const unsigned char* end, int* copied) {
    int done = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(0x20);
    const __m128i last = _mm_set1_epi8(static_cast<char>(Last));
    while (end - s >= 16 && room - done >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done), v);
        const __m128i out = _mm_or_si128(_mm_cmplt_epi8(v, first), _mm_cmpgt_epi8(v, last));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(out));
        if (mask) {
            const int k = std::countr_zero(mask);
            *copied = done + k;
            return s + k;
        }
        done += 16;
        s += 16;
    }
#endif
    const unsigned char* run = text_run_end<Last>(s, end);
    const int left = room - done;
    const int n = run - s < left ? static_cast<int>(run - s) : (left > 0 ? left : 0);
    if (n > 0) memcpy(dst + done, s, static_cast<size_t>(n));
    *copied = done + n;
    return run;
}
