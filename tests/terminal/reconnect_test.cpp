// The reconnect schedule and its stop rules, with the time passed in: the
// delays and their growth, the steady session that starts them over, the
// refused login, and every way the user or the setting ends the tries.
#include "../support/host_table.h"
#include "../support/loopback.h"
#include "../support/terminal_state.h"
#include "client.h"
#include "host_editor.h"
#include "panes.h"
#include "reconnect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Reconnect : public terminal_state_test {};

TEST_F(Reconnect, DelaysDoubleUpToFiveMinutes) {
    struct Case {
        int32_t first;
        int32_t tries;
        int32_t delay;
    };
    const Case cases[] = {
        {5, 0, 5},   {5, 1, 10},  {5, 2, 20},    {5, 3, 40},    {5, 4, 80}, {5, 5, 160},
        {5, 6, 300}, {5, 7, 300}, {5, 100, 300}, {1, 0, 1},     {1, 3, 8},  {1, 8, 256},
        {1, 9, 300}, {0, 0, 1},   {300, 0, 300}, {300, 5, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " after " + std::to_string(c.tries));
        EXPECT_EQ(reconnect_delay(c.first, c.tries), c.delay);
    }
}

TEST_F(Reconnect, LoginIncorrectInAnyLetterCase) {
    struct Case {
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {"Sorry, login incorrect.\r", true},
        {"LOGIN INCORRECT", true},
        {"Login Incorrect - try again", true},
        {"login  incorrect", false},
        {"login incorrec", false},
        {"logged in correctly", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(login_refused_in(c.text), c.refused);
    }
}

// One step of a session's life and what the schedule must say after it.
enum class ev { connected, ended, failed, poll, stop, text };
struct step {
    ev what;
    int64_t at_ms;
    const char* text = ""; // for ev::text
    bool enabled = true;
    // Expected: whether a try is awaited after the step, the wait's length,
    // and for ev::poll what it asked for.
    bool waiting = false;
    int32_t delay_s = 0;
    reconnect_step polled = reconnect_step::none;
};

void run(const std::vector<step>& steps) {
    reconnect_state st;
    constexpr int32_t host = 1;
    for (size_t i = 0; i < steps.size(); i++) {
        const step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (s.what) {
        case ev::connected: reconnect_connected(st, s.at_ms); break;
        case ev::ended: (void)reconnect_session_ended(st, s.enabled, host, 5, s.at_ms); break;
        case ev::failed: (void)reconnect_try_failed(st, s.enabled, 5, s.at_ms); break;
        case ev::poll: EXPECT_EQ(reconnect_poll(st, s.enabled, s.at_ms), s.polled); break;
        case ev::stop: (void)reconnect_stop(st); break;
        case ev::text: reconnect_note_text(st, s.text); break;
        }
        EXPECT_EQ(st.waiting, s.waiting);
        if (s.waiting) {
            EXPECT_EQ(st.delay_s, s.delay_s);
            EXPECT_EQ(st.host, host);
        }
    }
}

TEST_F(Reconnect, NodeClosingASteadySessionIsTriedAfterTheFirstDelay) {
    run({
        {ev::connected, 0},
        {ev::ended, 90'000, "", true, true, 5},
        {ev::poll, 94'999, "", true, true, 5, reconnect_step::none},
        {ev::poll, 95'000, "", true, false, 0, reconnect_step::try_now},
        {ev::connected, 95'100},
    });
}

TEST_F(Reconnect, DelaysGrowWhileTheNodeDropsOrRefusesEveryTry) {
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::poll, 6'000, "", true, false, 0, reconnect_step::try_now},
        // Taken and dropped at once: a failed try.
        {ev::connected, 6'100},
        {ev::ended, 6'500, "", true, true, 10},
        {ev::poll, 16'500, "", true, false, 0, reconnect_step::try_now},
        // No connection at all.
        {ev::failed, 16'600, "", true, true, 20},
        {ev::poll, 36'600, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 36'700, "", true, true, 40},
        {ev::poll, 76'700, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 76'800, "", true, true, 80},
        {ev::poll, 156'800, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 156'900, "", true, true, 160},
        {ev::poll, 316'900, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 317'000, "", true, true, 300},
        {ev::poll, 617'000, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 617'100, "", true, true, 300},
    });
}

TEST_F(Reconnect, ASessionThatHeldStartsTheDelaysOver) {
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::poll, 6'000, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 6'100, "", true, true, 10},
        {ev::poll, 16'100, "", true, false, 0, reconnect_step::try_now},
        {ev::connected, 16'200},
        {ev::ended, 16'200 + RECONNECT_STEADY_MS, "", true, true, 5},
    });
}

TEST_F(Reconnect, RefusedLoginIsNotTried) {
    run({
        {ev::connected, 0},
        {ev::text, 100, "user:\rpassword:\r"},
        {ev::text, 200, "Sorry, login incorrect.\r"},
        {ev::ended, 300},
        {ev::poll, 60'000, "", true, false, 0, reconnect_step::none},
    });
    // The words split over two blocks count too.
    run({
        {ev::connected, 0},
        {ev::text, 100, "Sorry, LOGIN inc"},
        {ev::text, 200, "orrect.\r"},
        {ev::ended, 300},
    });
}

TEST_F(Reconnect, OnlyTheNewestTextOfThisConnectionTellsARefusal) {
    const std::string later(RECONNECT_TAIL_BYTES, 'x');
    run({
        {ev::connected, 0},
        {ev::text, 100, "Sorry, login incorrect.\r"},
        {ev::text, 200, later.c_str()}, // the session went on after it
        {ev::ended, 300, "", true, true, 5},
    });
    run({
        {ev::text, 0, "Login incorrect.\r"}, // from the connection before
        {ev::connected, 100},
        {ev::text, 200, "Welcome\r"},
        {ev::ended, 300, "", true, true, 5},
    });
}

TEST_F(Reconnect, TheUserOrTheSettingEndsTheTries) {
    // Disconnect, another connect or Quit while waiting.
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::stop, 2'000},
        {ev::poll, 60'000, "", true, false, 0, reconnect_step::none},
    });
    // Reconnect switched off while waiting.
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::poll, 2'000, "", false, false, 0, reconnect_step::cancelled},
        {ev::poll, 60'000, "", true, false, 0, reconnect_step::none},
    });
    // Reconnect off when the session ends, or when a try fails.
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", false},
        {ev::poll, 60'000, "", true, false, 0, reconnect_step::none},
    });
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::poll, 6'000, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 6'100, "", false},
    });
}

TEST_F(Reconnect, AStopStartsTheNextSeriesAtTheFirstDelay) {
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::poll, 6'000, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 6'100, "", true, true, 10},
        {ev::stop, 7'000},
        {ev::connected, 8'000}, // the user's own connect
        {ev::ended, 9'000, "", true, true, 5},
    });
}

TEST_F(Reconnect, SecondsLeftRoundUp) {
    reconnect_state st;
    EXPECT_EQ(reconnect_seconds_left(st, 0), -1);
    reconnect_connected(st, 0);
    ASSERT_EQ(reconnect_session_ended(st, true, 0, 5, 1'000), reconnect_after::waiting);
    const struct {
        int64_t at;
        int32_t left;
    } cases[] = {{1'000, 5}, {1'001, 5}, {1'999, 5}, {2'000, 4},
                 {5'001, 1}, {6'000, 0}, {9'000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(reconnect_seconds_left(st, c.at), c.left);
    }
}

TEST_F(Reconnect, NoHostToGoBackToSchedulesNothing) {
    reconnect_state st;
    reconnect_connected(st, 0);
    EXPECT_EQ(reconnect_session_ended(st, true, -1, 5, 90'000), reconnect_after::nothing);
    EXPECT_FALSE(st.waiting);
}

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
    reconnect = reconnect_state{};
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
    ASSERT_EQ(reconnect_session_ended(reconnect, true, current_host, 1, 0),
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
