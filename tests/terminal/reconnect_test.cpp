// dorlink's hooks into the reconnect schedule: the tests' hook for the
// length of a second, and the host that a try dials.
#include "../support/host_table.h"
#include "../support/loopback.h"
#include "../support/terminal_state.h"
#include "auto_reconnect.h"
#include "client.h"
#include "host_editor.h"
#include "panes.h"
#include "reconnect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Reconnect : public terminal_state_test {};

// The tests' hook gives the milliseconds of the first wait, shown as 1 s;
// outside its range it is not there.
TEST_F(Reconnect, TestHookSetsTheLengthOfTheFirstWaitWithinItsRange) {
    const struct {
        const char* value;
        int32_t first_s;
        int32_t second_ms;
    } cases[] = {{nullptr, 5, 1000},  {"", 5, 1000},         {"1", 1, 1},
                 {"250", 1, 250},     {"300000", 1, 300000}, {"0", 5, 1000},
                 {"300001", 5, 1000}, {"2x", 5, 1000},       {"-3", 5, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("DORLINK_TEST_RECONNECT_DELAY", c.value, 1);
        else
            unsetenv("DORLINK_TEST_RECONNECT_DELAY");
        EXPECT_EQ(reconnect_first_delay(), c.first_s);
        EXPECT_EQ(reconnect_second_ms(), c.second_ms);
    }
    // The loop is woken when the shown count goes down: within the hook's
    // milliseconds of a schedule second, and not at all without a wait.
    setenv("DORLINK_TEST_RECONNECT_DELAY", "100", 1);
    reconnect = reconnect_schedule{};
    EXPECT_EQ(reconnect_wake_ms(), -1);
    reconnect.waiting = true;
    reconnect.due_ms = 0; // long past
    EXPECT_EQ(reconnect_wake_ms(), 0);
    reconnect.due_ms = INT64_MAX / 2;
    const int32_t wake = reconnect_wake_ms();
    EXPECT_GE(wake, 1);
    EXPECT_LE(wake, 101);
    unsetenv("DORLINK_TEST_RECONNECT_DELAY");
}

} // namespace

// The wait kept the host as a number of its own, which the host editor did
// not move: deleting an entry before it made the try dial the next host (with
// that host's login), or give up on a host that was still there.
TEST_F(Reconnect, DeletingAnEarlierEntryDuringTheWaitStillTriesTheSameHost) {
    loopback::refusing_port refused;
    ASSERT_FALSE(refused.port.empty());
    for (int i = 0; i < 4; i++)
        set_host(i, "127.0.0.1", refused.port, "", "", "h" + std::to_string(i));
    current_host = 2;
    auto_reconnect = 1;
    ASSERT_EQ(reconnect_session_ended(reconnect, true, false, current_host, 1, 0),
              reconnect_after::waiting);

    host_editor_state st{};
    host_editor_begin(st);
    st.shown = 0;
    ASSERT_EQ(host_editor_key(st, 4), editor_action::stay); // Ctrl+D
    ASSERT_EQ(num_hosts, 3);
    ASSERT_EQ(current_host, 1);

    reconnect.due_ms = 0; // the wait is over
    reconnect_run();
    std::string shown;
    for (int32_t i = 0; i < pane_line_count(pane_id::output); i++) {
        const pane_text l = pane_line_at(pane_id::output, i);
        shown.append(l.text, static_cast<size_t>(l.len)).push_back('\n');
    }
    EXPECT_NE(shown.find("Reconnecting to h2 (try 1)\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("the host is gone"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("h3"), std::string::npos) << shown;
}
