// One fixture for the tests of ZAVDorlink: every piece of the program's
// process-wide state is put back as it is at start before each test, so that
// a test binary passes when it is run whole as well as one test at a time.
#pragma once

#include "reset_all.h"

#include <gtest/gtest.h>

class GraphicalState : public ::testing::Test {
  protected:
    void SetUp() override { zav_reset_all(); }
};
