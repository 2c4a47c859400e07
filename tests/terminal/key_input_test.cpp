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

// A read can end inside an Esc sequence; the cut-off start waits for the next
// read, so that curses decodes the key whole. What is complete goes at once.
TEST(KeyInput, TheStartOfAnEscSequenceCutOffByTheReadIsHeldBack) {
    const struct {
        const char* what;
        std::string data;
        size_t held;
    } cases[] = {
        {"Esc last", "\x1bOD\x1b", 1},
        {"Esc O last", "ab\x1bO", 2},
        {"Esc [ last", "\x1b[", 2},
        {"Esc [ with parameters", "x\x1b[1;5", 5},
        {"the Linux console's Esc [ [", "\x1b[[", 3},
        {"Esc O with its key", "\x1bOD", 0},
        {"Esc [ with its final byte", "\x1b[15~", 0},
        {"the Linux console's F1 whole", "\x1b[[A", 0},
        {"Alt+x", "\x1bx", 0},
        {"no Esc", "\x01q", 0},
        {"a complete key then text", "\x1b[Aabc", 0},
        {"an unfinished start too long to be a key", "\x1b[" + std::string(20, '1'), 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            key_cut_sequence(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size()),
            c.held);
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
