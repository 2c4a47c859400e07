// The keyboard's block reader: which bytes of a block are taken as typed text
// and which are left to curses to decode.
#include "key_input.h"

#include <gtest/gtest.h>

#include <string>

TEST(KeyInput, PlainBytesAreTextAndLineEndsAndTheRestGoesToCurses) {
    const struct {
        const char* what;
        std::string block;
        size_t plain;
    } cases[] = {
        {"text and line ends", "abc\rdef\n", 8},
        {"UTF-8 and Latin-1 bytes", "gr\xC3\xBC\xDF", 5},
        {"an Esc sequence", "ab\x1bOA\r", 2},
        {"Esc first", "\x1b[A", 0},
        {"Ctrl+A opens the menu",
         "x\x01"
         "c",
         1},
        {"Backspace and DEL",
         "a\x08"
         "b\x7f",
         1},
        {"Tab", "a\tb", 1},
        {"NUL", std::string("a\0b", 3), 1},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(key_plain_prefix(reinterpret_cast<const unsigned char*>(c.block.data()),
                                   c.block.size()),
                  c.plain);
    }
}

// Without a pipe made (no terminal on standard input, or curses reading the
// keyboard itself), the reader reads nothing and takes nothing.
TEST(KeyInput, WithoutThePipeNothingIsRead) {
    key_input_reset();
    ASSERT_FALSE(key_input_active());
    const key_pump r = key_input_pump([](int) { FAIL() << "no key may be taken"; });
    EXPECT_EQ(r.plain, 0);
    EXPECT_FALSE(r.at_end);
}
