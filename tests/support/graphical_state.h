// One fixture for the tests of ZAVDorlink: every piece of the program's
// process-wide state is put back as it is at start before each test, so that
// a test binary passes when it is run whole as well as one test at a time.
#pragma once

#include "auto_reconnect.h"
#include "connection.h"
#include "entry_paste.h"
#include "history.h"
#include "menubar.h"
#include "panes.h"
#include "settings.h"
#include "window.h"

#include <gtest/gtest.h>

// The connection (an open socket is closed), the pane writers, the menu bar,
// the settings with the window's geometry, the window's widgets, the entry's
// history and its paste handling.
inline void reset_graphical_state() {
    connection_reset();
    panes_reset();
    menubar_reset();
    settings_reset();
    window_reset();
    history_reset();
    auto_reconnect_reset();
    entry_paste_reset();
}

class GraphicalState : public ::testing::Test {
  protected:
    void SetUp() override { reset_graphical_state(); }
};
