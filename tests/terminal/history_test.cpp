// The input line and its history, without a terminal.
#include "../support/terminal_state.h"
#include "colours.h"
#include "input.h"
#include "main_loop.h"
#include "pane_rings.h"
#include "panes.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>

namespace {

void type(const std::string& s) {
    // The loop variable is unsigned so that a byte of 0x80 or above reaches handle_key as 128 to
    // 255; where char is signed it would arrive as a negative number.
    for (unsigned char c : s) handle_key(c);
}

void enter(const std::string& s) {
    type(s);
    handle_key('\n');
}

std::string line() {
    // The length comes from input_len and not from a terminating NUL, so bytes beyond the current
    // length never count.
    return std::string(input_buf, static_cast<size_t>(input_len));
}

std::string out_line(int i) {
    return line_text(out_ring_line(i));
}

using InputLine = terminal_state_test;
using History = terminal_state_test;

} // namespace

TEST_F(InputLine, TypingAndBackspace) {
    type("abc");
    EXPECT_EQ(line(), "abc");
    // Each of the three Backspace codes takes one byte off "abc", so the line is empty after the
    // third.
    for (int key : {8, 127, KEY_BACKSPACE}) {
        SCOPED_TRACE(key);
        handle_key(key);
    }
    EXPECT_EQ(line(), "");
    handle_key(KEY_BACKSPACE); // on an empty line: nothing
    EXPECT_EQ(input_len, 0);
    type("\xc3\xa9"); // one UTF-8 character, two bytes
    EXPECT_EQ(input_len, 2);
    // Backspace takes off a byte, not a character: 0xC3 stays behind and the length goes from 2 to
    // 1.
    handle_key(127);
    EXPECT_EQ(input_len, 1);
}

TEST_F(InputLine, HoldsAtMost511Characters) {
    type(std::string(600, 'a'));
    EXPECT_EQ(input_len, 511);
}

TEST_F(InputLine, KeysOutsideTheTableChangeNothing) {
    type("ab");
    for (int key :
         {int{'\t'}, 27, 0, 2, 31, KEY_LEFT, KEY_RIGHT, KEY_DC, KEY_IC, KEY_F(1), 256, -1}) {
        SCOPED_TRACE(key);
        handle_key(key);
        EXPECT_EQ(line(), "ab");
    }
    EXPECT_EQ(hist_count, 0);
    EXPECT_EQ(out_sbuf_count, 0);
}

TEST_F(InputLine, EnterOnAnEmptyLineDoesNothing) {
    handle_key('\r');
    handle_key(KEY_ENTER);
    EXPECT_EQ(hist_count, 0);
    EXPECT_EQ(out_sbuf_count, 0);
    EXPECT_EQ(out_part_len, 0);
}

TEST_F(InputLine, EnterWhileNotConnectedStoresAndSays) {
    enter("abc");
    EXPECT_EQ(input_len, 0);
    EXPECT_EQ(hist_count, 1);
    // The one stored line is the message: the typed text is not echoed while offline, yet it still
    // goes into the history.
    ASSERT_EQ(out_sbuf_count, 1);
    EXPECT_EQ(out_line(0), "Not connected -- Ctrl+A to open menu.");
    EXPECT_EQ(out_sbuf[0].attr, pair_attr(PAIR_YELLOW));
    handle_key(KEY_UP);
    EXPECT_EQ(line(), "abc");
}

TEST_F(History, BrowsingBringsBackTheLineBeingTyped) {
    enter("first");
    enter("second");
    type("x");
    // With "first" and "second" stored and "x" unfinished, two steps up reach the oldest entry;
    // the second step down leaves the history and restores "x".
    const char* expect[] = {"second", "first", "second", "x"};
    const int keys[] = {KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN};
    for (int i = 0; i < 4; i++) {
        handle_key(keys[i]);
        EXPECT_EQ(line(), expect[i]) << "after key " << i;
    }
    EXPECT_EQ(hist_pos, -1);
    handle_key(KEY_DOWN); // not browsing: nothing
    EXPECT_EQ(line(), "x");
}

TEST_F(History, EditingARecalledLineLeavesTheHistoryAlone) {
    enter("one");
    enter("two");
    handle_key(KEY_UP);
    type("!");
    handle_key(KEY_BACKSPACE);
    handle_key(KEY_BACKSPACE);
    EXPECT_EQ(line(), "tw");
    EXPECT_EQ(hist_pos, 0); // still browsing
    // Moving on drops the edit: the step up goes from position 0, the newest entry, to "one", and
    // the step down shows "two" again, not "tw".
    handle_key(KEY_UP);
    EXPECT_EQ(line(), "one");
    handle_key(KEY_DOWN);
    EXPECT_EQ(line(), "two");
    handle_key('\n'); // entering ends browsing and stores the line again
    EXPECT_EQ(hist_pos, -1);
    // The entries are now "one", "two", "two": a repeated line is stored again, not merged with
    // its twin.
    EXPECT_EQ(hist_count, 3);
}

TEST_F(History, A511CharacterLineComesBackWhole) {
    enter(std::string(511, 'z'));
    handle_key(KEY_UP);
    EXPECT_EQ(line(), std::string(511, 'z'));
}
