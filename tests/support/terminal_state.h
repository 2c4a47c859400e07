// dorlink's process-wide state put back as at program start, so that the
// tests of a test program pass in any order and all in one process, not only
// one per process.
#pragma once

#include "reset_all.h"

#include <gtest/gtest.h>

// A test that starts from the state at program start and leaves nothing
// behind. A fixture that owns a curses screen as a member is reset before the
// screen is deleted, so no window handle outlives its screen. A fixture that
// overrides SetUp or TearDown calls these first.
class terminal_state_test : public ::testing::Test {
  protected:
    void SetUp() override { dorlink_reset_all(); }
    void TearDown() override { dorlink_reset_all(); }
};
