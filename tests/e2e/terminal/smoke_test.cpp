// The harness itself: a shell command's output is read back from the pane.
#include "tmux_screen.h"

#include <gtest/gtest.h>

TEST(TmuxHarness, ReadsBackWhatAProgramPrints) {
    tmux_screen s("printf 'hello\\033[1;31mred\\033[0m\\n'; sleep 5", 40, 5);
    ASSERT_TRUE(s.wait_for("hellored"));
    EXPECT_EQ(s.rows()[0], "hellored");
    EXPECT_TRUE(s.style_at(0, 5).bold);
    EXPECT_EQ(s.style_at(0, 5).fg, 1);
    EXPECT_EQ(s.style_at(0, 0).fg, -1);
}
