// dorlink's process-wide state put back as at program start, so that the
// tests of a test program pass in any order and all in one process, not only
// one per process.
#pragma once

#include "client.h"
#include "connection.h"
#include "input.h"
#include "log_view.h"
#include "panes.h"
#include "ports.h"
#include "reconnect.h"
#include "screen.h"
#include "search_mode.h"
#include "session_log.h"
#include "settings.h"
#include "stream_split.h"

#include <gtest/gtest.h>

// Resets every module's state: the windows are forgotten (a test's curses
// screen frees them when it is deleted), an open socket and log are closed,
// the settings path is formed again on the next load or save, and the host
// table, monitor settings, input line and history, pane rings, port table and
// demultiplexer start empty, no search is open and no log is viewed. The port
// names are the defaults, as main sets them before anything else runs.
inline void reset_all_terminal_state() {
    forget_windows();
    connection_reset();
    close_log();
    settings_reset();
    client_reset_state();
    input_reset();
    panes_reset();
    ports_reset();
    stream_split_reset();
    reconnect_reset();
    search_reset();
    log_view_reset();
}

// A test that starts from the state at program start and leaves nothing
// behind. A fixture that owns a curses screen as a member is reset before the
// screen is deleted, so no window handle outlives its screen. A fixture that
// overrides SetUp or TearDown calls these first.
class terminal_state_test : public ::testing::Test {
  protected:
    void SetUp() override { reset_all_terminal_state(); }
    void TearDown() override { reset_all_terminal_state(); }
};
