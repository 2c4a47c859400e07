// UTF-8 is kept, every other byte shows as its Latin-1 character, and the
// result is always text that GTK accepts.
#include "display_text.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// Feeds the unread rest of the input to the converter until none is left, moving on by `used` in
// the input and by `written` in the output, since the two differ when a byte grows. Empty input
// returns an empty string without a call.
std::string convert(std::string_view in, bool bel_to_space = false) {
    auto bytes = std::span(reinterpret_cast<const unsigned char*>(in.data()), in.size());
    std::string out;
    char buf[16]; // small, so that the conversion runs in several pieces
    while (!bytes.empty()) {
        converted_text c = to_display_text(bytes, buf, bel_to_space);
        EXPECT_GT(c.used, 0u);
        // A failed EXPECT does not stop the loop, so without this break a call that consumes
        // nothing would repeat forever.
        if (c.used == 0) break;
        out.append(buf, c.written);
        bytes = bytes.subspan(c.used);
    }
    return out;
}

} // namespace

TEST(DisplayText, KeepsUtf8AndShowsOtherBytesAsLatin1) {
    struct Case {
        const char* name;
        // A std::string carries its length, which the case with a NUL inside needs: a plain
        // literal would end at "a".
        std::string in, want;
    } cases[] = {
        {"ascii", "hello, node", "hello, node"},
        {"utf-8 two, three and four bytes", "\xc3\xa4 \xe2\x82\xac \xf0\x9f\x93\xa1",
         "\xc3\xa4 \xe2\x82\xac \xf0\x9f\x93\xa1"},
        {"latin-1 letters", "M\xfcnchen \xe4", "M\xc3\xbcnchen \xc3\xa4"},
        {"lone continuation byte", "a\x80z", "a\xc2\x80z"},
        {"truncated sequence", "\xe2\x82", "\xc3\xa2\xc2\x82"},
        {"overlong form", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"0xFF and 0xFE", "\xff\xfe", "\xc3\xbf\xc3\xbe"},
        {"NUL shows as the symbol for null", std::string("a\0b", 3),
         "a\xe2\x90\x80"
         "b"},
        {"control bytes stay", "\x1b[\x07\n", "\x1b[\x07\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.in), c.want);
    }
}

TEST(DisplayText, BelBecomesASpaceOnlyWhenAsked) {
    // The literal is split because a hex escape takes every hex digit that follows: "\x07b" would
    // be one escape, not BEL and "b".
    EXPECT_EQ(convert("a\x07"
                      "b",
                      true),
              "a b");
    EXPECT_EQ(convert("a\x07"
                      "b",
                      false),
              "a\x07"
              "b");
}

// The fixed seed makes a failing round repeatable. A UTF-8 character has at most four bytes, so 64
// input bytes must give at least 16 characters.
TEST(DisplayText, AnyBytesGiveTextThatGlibAccepts) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255), len(0, 64);
    for (int round = 0; round < 2000; ++round) {
        std::string in(static_cast<std::size_t>(len(rng)), '\0');
        for (char& c : in) c = static_cast<char>(byte(rng));
        std::string out = convert(in);
        ASSERT_TRUE(g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr))
            << "round " << round;
        // Every input byte is still there: as itself, or as one Latin-1 character.
        EXPECT_GE(g_utf8_strlen(out.data(), static_cast<gssize>(out.size())),
                  static_cast<long>(in.size() / 4));
    }
}

TEST(DisplayText, ValidUtf8PassesUnchanged) {
    std::mt19937 rng(99);
    // Starts at 1 because NUL is replaced by a symbol and would not pass unchanged.
    std::uniform_int_distribution<gunichar> cp(1, 0x10ffff);
    for (int round = 0; round < 2000; ++round) {
        gunichar c = cp(rng);
        // The range includes the surrogates, U+D800 to U+DFFF, which have no valid UTF-8 form.
        if (!g_unichar_validate(c)) continue;
        char buf[8];
        // No terminating NUL is written, so the strings below are built from `n`.
        int n = g_unichar_to_utf8(c, buf);
        ASSERT_EQ(convert(std::string(buf, static_cast<std::size_t>(n))),
                  std::string(buf, static_cast<std::size_t>(n)))
            << std::hex << c;
    }
}

// After "a" two bytes of room remain, but the next character needs three. Both counts stay at 1,
// so a caller can resume at 0xe2 with a fresh buffer, as convert does.
TEST(DisplayText, OutputTooSmallForACharacterStopsBeforeIt) {
    const unsigned char in[] = {'a', 0xe2, 0x82, 0xac};
    char out[3];
    converted_text c = to_display_text(in, out);
    EXPECT_EQ(c.used, 1u);
    EXPECT_EQ(c.written, 1u);
}
