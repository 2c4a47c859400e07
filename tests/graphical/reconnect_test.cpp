// The reconnect schedule of ZAVDorlink and its stop rules, with the time
// passed in: the waits and their growth, the session that held, the refused
// login, the user's Disconnect, and the setting switched off.
#include "reconnect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the reconnect logic with made-up times, so no test sleeps or opens a connection. Two
// tables check the plain functions for the wait length and the refusal text. The rest feed events
// to a schedule: a session's end or a failed try starts a wait, a tick at its due time asks for a
// connect, and the next connect or failure decides how long the following wait is. Events must
// come in time order, since each wait is counted from the time of the event that began it.
TEST(Reconnect, WaitsDoubleUpToFiveMinutes) {
    const struct {
        int first, tries, wait;
    } cases[] = {{5, 0, 5}, {5, 1, 10}, {5, 2, 20},  {5, 5, 160}, {5, 6, 300}, {5, 60, 300},
                 {1, 0, 1}, {1, 2, 4},  {1, 9, 300}, {0, 0, 1},   {-4, 1, 2},  {300, 3, 300}};
    // The wait is the first one doubled once per try: 5 with 5 tries gives 160, while 6 tries
    // would give 320 and is held at 300. A first wait below 1 counts as 1, so -4 after one try
    // gives 2. Sixty doublings would overflow an int, so that row also checks that the growth
    // stops at the bound.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " after " + std::to_string(c.tries));
        EXPECT_EQ(reconnect_wait(c.first, c.tries), c.wait);
    }
}

TEST(Reconnect, LoginIncorrectInAnyLetterCase) {
    const struct {
        const char* text;
        bool refused;
    } cases[] = {{"Sorry, login incorrect.\r", true}, {"*** LOGIN INCORRECT ***", true},
                 {"Login Incorrect", true},           {"login incorrec", false},
                 {"login: incorrect", false},         {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The words must stand together with one blank between them; a colon in between or a
        // missing last letter is no refusal.
        EXPECT_EQ(says_login_incorrect(c.text), c.refused);
    }
}

// A session's life as a list of events, and the schedule after each.
enum class ev { connected, ended, asked_end, failed, tick, stop, text };
// One event together with the state expected after it. The defaults expect no wait and a tick that
// does nothing, so a short row such as {ev::tick, 60000} is a full check that no try comes.
struct step {
    ev what;
    // In milliseconds, unlike the waits, which are in seconds: a wait of 5 begun at 120000 is due
    // at 125000. Text and stop events don't use it.
    std::int64_t at = 0;
    // Borrowed, not copied: a string passed through c_str() must outlive the call to run.
    const char* text = "";
    bool enabled = true;
    bool waiting = false; // expected after the step
    int wait = 0;         // and its length in seconds
    tick_outcome ticked = tick_outcome::none;
};

// Plays the steps in order on one fresh schedule, so each row depends on those before it. Sessions
// end with host 2 and a first wait of 5 seconds.
void run(const std::vector<step>& steps) {
    reconnect_schedule s;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const step& e = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (e.what) {
        case ev::connected: schedule_connected(s, e.at); break;
        // The returned outcome is dropped here because the checks below the switch read the
        // schedule itself. This case and the next differ only in the flag that says the user asked
        // for the end.
        case ev::ended: (void)schedule_session_end(s, e.enabled, false, 2, 5, e.at); break;
        case ev::asked_end: (void)schedule_session_end(s, e.enabled, true, 2, 5, e.at); break;
        case ev::failed: (void)schedule_try_failed(s, e.enabled, 5, e.at); break;
        case ev::tick: EXPECT_EQ(schedule_tick(s, e.enabled, e.at), e.ticked); break;
        case ev::stop: schedule_stop(s); break;
        case ev::text: schedule_note_text(s, e.text); break;
        }
        EXPECT_EQ(s.waiting, e.waiting);
        // Delay and host are compared only during a wait. A failed try is given no host, so
        // finding 2 after it shows that the schedule kept the one from the session's end.
        if (e.waiting) {
            EXPECT_EQ(s.delay, e.wait);
            EXPECT_EQ(s.host, 2);
        }
    }
}

// The tick one millisecond before the due time must do nothing; the one exactly on it connects and
// ends the wait.
TEST(Reconnect, NodeClosingASessionIsTriedAfterTheFirstWait) {
    run({{ev::connected, 0},
         {ev::ended, 120000, "", true, true, 5},
         {ev::tick, 124999, "", true, true, 5, tick_outcome::none},
         {ev::tick, 125000, "", true, false, 0, tick_outcome::connect},
         {ev::connected, 125100}});
}

// The first session lasts only 500 ms yet gets the first wait, as no try came before it. The one
// opened by a try and dropped after 100 ms doubles the wait to 10. From there each failure doubles
// it until 160 becomes 300, where it stays.
TEST(Reconnect, WaitsGrowWhileTheNodeDropsOrRefusesEveryTry) {
    run({{ev::connected, 0},
         {ev::ended, 500, "", true, true, 5},
         {ev::tick, 5500, "", true, false, 0, tick_outcome::connect},
         {ev::connected, 5600},
         {ev::ended, 5700, "", true, true, 10}, // dropped at once: a failed try
         {ev::tick, 15700, "", true, false, 0, tick_outcome::connect},
         {ev::failed, 15800, "", true, true, 20},
         {ev::tick, 35800, "", true, false, 0, tick_outcome::connect},
         {ev::failed, 35900, "", true, true, 40},
         {ev::tick, 75900, "", true, false, 0, tick_outcome::connect},
         {ev::failed, 76000, "", true, true, 80},
         {ev::tick, 156000, "", true, false, 0, tick_outcome::connect},
         {ev::failed, 156100, "", true, true, 160},
         {ev::tick, 316100, "", true, false, 0, tick_outcome::connect},
         {ev::failed, 316200, "", true, true, 300},
         {ev::tick, 616200, "", true, false, 0, tick_outcome::connect},
         {ev::failed, 616300, "", true, true, 300}});
}

// The wait before this session was 10, so another failure would give 20. A session of exactly
// ReconnectSteadyMs is already long enough to bring it back to 5.
TEST(Reconnect, ASessionThatHeldStartsTheWaitsOver) {
    run({{ev::connected, 0},
         {ev::ended, 500, "", true, true, 5},
         {ev::tick, 5500, "", true, false, 0, tick_outcome::connect},
         {ev::failed, 5600, "", true, true, 10},
         {ev::tick, 15600, "", true, false, 0, tick_outcome::connect},
         {ev::connected, 15700},
         {ev::ended, 15700 + ReconnectSteadyMs, "", true, true, 5}});
}

// The refusal arrives in two texts and mixed case, so it is found only if the schedule joins what
// it is given.
TEST(Reconnect, RefusedLoginIsNotTried) {
    run({{ev::connected, 0},
         {ev::text, 10, "Sorry, Login "},
         {ev::text, 20, "INCORRECT.\r"},
         {ev::ended, 30},
         {ev::tick, 60000}});
    // Text after it means the session went on: the refusal was not its end.
    const std::string later(ReconnectTailSize, '.');
    run({{ev::connected, 0},
         {ev::text, 10, "login incorrect\r"},
         {ev::text, 20, later.c_str()},
         {ev::ended, 30, "", true, true, 5}});
    // A refusal on the connection before does not count for this one.
    run({{ev::text, 0, "login incorrect\r"},
         {ev::connected, 10},
         {ev::ended, 30, "", true, true, 5}});
}

// The last tick of a run lies well past the due time and has the setting on again by default, so
// it would connect if the wait had merely been paused. Switching off during a wait is reported
// once as cancelled; later ticks return none.
TEST(Reconnect, TheUserOrTheSettingEndsTheTries) {
    // The user's Disconnect ended the session.
    run({{ev::connected, 0}, {ev::asked_end, 90000}, {ev::tick, 200000}});
    // Disconnect, or a connect of the user's, during the wait.
    run({{ev::connected, 0},
         {ev::ended, 500, "", true, true, 5},
         {ev::stop, 1000},
         {ev::tick, 60000}});
    // Reconnect switched off during the wait, when the session ends, when a try fails.
    run({{ev::connected, 0},
         {ev::ended, 500, "", true, true, 5},
         {ev::tick, 1000, "", false, false, 0, tick_outcome::cancelled},
         {ev::tick, 60000}});
    run({{ev::connected, 0}, {ev::ended, 500, "", false}, {ev::tick, 60000}});
    run({{ev::connected, 0},
         {ev::ended, 500, "", true, true, 5},
         {ev::tick, 5500, "", true, false, 0, tick_outcome::connect},
         {ev::failed, 5600, "", false}});
}

// The flag is set when a tick asks for a connect, not when the wait begins, and the next connect
// clears it.
TEST(Reconnect, OnlyATryCountsAsTrying) {
    reconnect_schedule s;
    schedule_connected(s, 0);
    EXPECT_FALSE(s.trying);
    ASSERT_EQ(schedule_session_end(s, true, false, 0, 5, 100), end_outcome::waiting);
    EXPECT_FALSE(s.trying);
    ASSERT_EQ(schedule_tick(s, true, 5100), tick_outcome::connect);
    EXPECT_TRUE(s.trying);
    schedule_connected(s, 5200);
    EXPECT_FALSE(s.trying);
    // With host -1 no wait starts, though the setting is on and the user did not ask for the end;
    // host 0 above is a valid one.
    EXPECT_EQ(schedule_session_end(s, true, false, -1, 5, 6000), end_outcome::none);
}

TEST(Reconnect, SecondsLeftRoundUp) {
    reconnect_schedule s;
    // -1 means that no wait is running, which keeps it apart from 0, a wait that is due.
    EXPECT_EQ(schedule_seconds_left(s, 0), -1);
    schedule_connected(s, 0);
    ASSERT_EQ(schedule_session_end(s, true, false, 0, 5, 1000), end_outcome::waiting);
    const struct {
        std::int64_t at;
        int left;
    } cases[] = {{1000, 5}, {1999, 5}, {2000, 4}, {5001, 1}, {6000, 0}, {7000, 0}};
    // The wait runs from 1000 to 6000. At 1999 there are 4.001 seconds left, shown as 5; at 5001
    // the last 0.999 shows as 1. With no tick to end the wait, 7000 still gives 0 and not a
    // negative number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(schedule_seconds_left(s, c.at), c.left);
    }
}

} // namespace
