// UTF-8 decoding, encoding and the places where a text may be cut.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The span looks into the string's own memory, so the string must outlive it.
std::span<const unsigned char> bytes(std::string_view s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

} // namespace

// A positive result is the length of the character, 0 means that more bytes could still complete
// it, and -1 that no further bytes can. So "\xe2\x82" gives 0 but "\xe2\x82z" gives -1.
TEST(Utf8, DecodeTakesOnlyValidSequences) {
    struct Case {
        const char* name;
        // A std::string keeps its size, so the case that begins with NUL still has two bytes.
        std::string in;
        int want_len;
        char32_t want_cp;
    } cases[] = {
        {"ascii", "a", 1, U'a'},
        {"NUL is a character", std::string("\0z", 2), 1, 0},
        {"two bytes", "\xc3\xa4z", 2, U'\u00e4'},
        {"three bytes", "\xe2\x82\xac", 3, U'\u20ac'},
        {"four bytes", "\xf0\x9f\x93\xa1", 4, U'\U0001f4e1'},
        {"highest code point", "\xf4\x8f\xbf\xbf", 4, U'\U0010ffff'},
        {"lone continuation byte", "\x80z", -1, 0},
        {"overlong two-byte form", "\xc0\xaf", -1, 0},
        {"overlong three-byte form", "\xe0\x80\xaf", -1, 0},
        {"overlong four-byte form", "\xf0\x80\x80\xaf", -1, 0},
        {"surrogate", "\xed\xa0\x80", -1, 0},
        {"above U+10FFFF", "\xf4\x90\x80\x80", -1, 0},
        {"0xFF and 0xFE begin nothing", "\xff\xfe", -1, 0},
        {"lead byte followed by ascii", "\xe2z\xac", -1, 0},
        {"third byte cannot go on", "\xe2\x82z", -1, 0},
        {"cut short: two of three bytes", "\xe2\x82", 0, 0},
        {"cut short: lead byte alone", "\xf0", 0, 0},
        {"nothing", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char32_t cp = 0;
        const int n = utf8_decode(bytes(c.in).data(), c.in.size(), &cp);
        EXPECT_EQ(n, c.want_len);
        // The code point is compared only after a successful decode. The want_cp of the other rows
        // is just a filler.
        if (n > 0) {
            EXPECT_EQ(static_cast<uint32_t>(cp), static_cast<uint32_t>(c.want_cp));
        }
        // This function does not tell invalid from cut short: both -1 and 0 become 0.
        EXPECT_EQ(utf8_sequence_length(bytes(c.in)), static_cast<size_t>(n > 0 ? n : 0));
    }
}

TEST(Utf8, EveryCodePointEncodesAndDecodesBack) {
    for (uint32_t c = 0; c <= 0x10FFFF; c++) {
        if (c >= 0xD800 && c <= 0xDFFF) continue; // surrogates are no characters
        char out[4];
        const int n = utf8_encode(c, out);
        // The length must also be the shortest possible: 0x7F takes one byte and 0x80 two, 0x7FF
        // two and 0x800 three, 0xFFFF three and 0x10000 four.
        ASSERT_EQ(n, c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4) << std::hex << c;
        char32_t back = 0;
        // The decoder is offered four bytes whatever the length, so it must find the end of the
        // character from the bytes themselves.
        ASSERT_EQ(utf8_decode(reinterpret_cast<const unsigned char*>(out), 4, &back), n)
            << std::hex << c;
        ASSERT_EQ(static_cast<uint32_t>(back), c);
    }
}

// Bytes that form no valid character are shown one at a time, each as the code point of the same
// value. So \xfc becomes U+00FC, and a failed sequence of three bytes becomes three characters.
TEST(Utf8, NextShownCharFallsBackToLatin1) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string want;
    } cases[] = {
        {"ascii", "ab", U"ab"},
        {"utf-8 characters", "\xc3\xa9\xe2\x82\xac", U"\u00e9\u20ac"},
        {"latin-1 bytes", "M\xfcnchen", U"M\u00fcnchen"},
        {"a sequence cut short is two Latin-1 characters", "\xe2\x82", U"\u00e2\u0082"},
        {"a surrogate is three", "\xed\xa0\x80", U"\u00ed\u00a0\u0080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u32string got;
        // The call itself moves `at` forward, so the loop ends only if each call takes at least
        // one byte.
        for (size_t at = 0; at < c.text.size();) got += next_shown_char(c.text, &at);
        EXPECT_EQ(got, c.want);
    }
}

TEST(Utf8, CutsNeverSplitACharacter) {
    // utf8_safe_cut: the longest prefix of at most `limit` bytes.
    struct Cut {
        const char* name;
        std::string text;
        size_t limit, want;
    } cuts[] = {
        {"short text is whole", "abc", 10, 3},
        {"ascii cut at the limit", "abcdef", 4, 4},
        {"two-byte character across the cut", "ab\xc3\xa4z", 3, 2},
        {"three-byte character across the cut", "a\xe2\x82\xacz", 3, 1},
        {"four-byte character across the cut", "a\xf0\x9f\x93\xa1z", 4, 1},
        {"character ends at the cut", "a\xc3\xa4z", 3, 3},
        {"latin-1 bytes are cut anywhere", "\xe4\xe4\xe4\xe4", 2, 2},
        {"a limit of nothing", "\xc3\xa4", 0, 0},
    };
    // In "a\xe2\x82\xacz" a limit of 3 would fall before \xac, so the cut moves back to 1, where
    // the character begins. Bytes that belong to no valid character hold nothing together, so four
    // \xe4 with a limit of 2 are cut at 2.
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_safe_cut(bytes(c.text), c.limit), c.want);
    }
    // utf8_last_start: where the last character begins (what Backspace takes).
    struct Last {
        const char* name;
        std::string text;
        size_t want;
    } lasts[] = {
        {"empty", "", 0},
        {"ascii", "abc", 2},
        {"two-byte character", "a\xc3\xa9", 1},
        {"three-byte character", "a\xe2\x82\xac", 1},
        {"four-byte character", "\xf0\x9f\x93\xa1", 0},
        {"a sequence cut short is one byte each", "a\xe2\x82", 2},
        {"a latin-1 byte", "ab\xe9", 2},
        {"a stray continuation byte", "\xc3\xa9\x80", 2},
    };
    // Only a complete character is taken as a whole. In "\xc3\xa9\x80" the last byte is not part
    // of the character before it, so the result is 2 and not 0. An empty text gives 0, as does a
    // text of one character.
    for (const Last& c : lasts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_last_start(c.text), c.want);
    }
}
