// The reconnect schedule and its stop rules, with the time passed in: the
// delays and their growth, the steady session that starts them over, the
// refused login, and every way the user or the setting ends the tries.
#include "reconnect_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The delay is the first delay doubled once for each try already made, held between 1 and 300
// seconds.
TEST(ReconnectSchedule, DelaysDoubleUpToFiveMinutes) {
    struct Case {
        int32_t first;
        int32_t tries;
        int32_t delay;
    };
    // Starting at 5, five tries give 5 * 32 = 160, and the sixth would give 320, so the cap of 300
    // applies. A first delay below 1 counts as 1 before the doubling, so -4 after one try gives 2.
    // The rows with 60 and 100 tries need the cap to hold where a plain 32-bit doubling would have
    // overflowed.
    const Case cases[] = {
        {5, 0, 5},   {5, 1, 10},  {5, 2, 20},    {5, 3, 40},    {5, 4, 80},
        {5, 5, 160}, {5, 6, 300}, {5, 7, 300},   {5, 60, 300},  {5, 100, 300},
        {1, 0, 1},   {1, 2, 4},   {1, 3, 8},     {1, 8, 256},   {1, 9, 300},
        {0, 0, 1},   {-4, 1, 2},  {300, 0, 300}, {300, 3, 300}, {300, 5, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " after " + std::to_string(c.tries));
        EXPECT_EQ(reconnect_delay(c.first, c.tries), c.delay);
    }
}

// The two words match in any letter case and anywhere in the text, but exactly one space must
// stand between them. Two spaces or a colon there make it no refusal.
TEST(ReconnectSchedule, LoginIncorrectInAnyLetterCase) {
    struct Case {
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {"Sorry, login incorrect.\r", true}, {"LOGIN INCORRECT", true},
        {"*** LOGIN INCORRECT ***", true},   {"Login Incorrect - try again", true},
        {"Login Incorrect", true},           {"login  incorrect", false},
        {"login: incorrect", false},         {"login incorrec", false},
        {"logged in correctly", false},      {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(login_refused_in(c.text), c.refused);
    }
}

// One step of a session's life and what the schedule must say after it.
enum class ev { connected, ended, asked_end, failed, poll, stop, text };
// Rows fill this struct by position, so a new field belongs at the end or every longer row shifts.
// A row with just an event and a time expects that no try is awaited afterwards.
struct step {
    ev what;
    // Time on one clock running through the whole list, not the time since the step before.
    int64_t at_ms;
    const char* text = ""; // for ev::text
    // The reconnect setting as passed at this step. The connected, stop and text events do not
    // look at it.
    bool enabled = true;
    // Expected: whether a try is awaited after the step, the wait's length,
    // and for ev::poll what it asked for.
    bool waiting = false;
    // Compared only when waiting is true, so rows that expect no wait can leave it at 0.
    int32_t delay_s = 0;
    reconnect_step polled = reconnect_step::none;
};

// One schedule lives through the whole list, so the growth of the delays and the kept text carry
// over from step to step. Each call of run starts with a fresh one.
void run(const std::vector<step>& steps) {
    reconnect_schedule st;
    // Any host that is not negative would do here, since -1 stands for no host to go back to.
    constexpr int32_t host = 1;
    for (size_t i = 0; i < steps.size(); i++) {
        const step& s = steps[i];
        // A failure names its row by this index, counted from 0.
        SCOPED_TRACE("step " + std::to_string(i));
        switch (s.what) {
        case ev::connected: reconnect_connected(st, s.at_ms); break;
        // The false says that the user did not ask for the end. The 5 is the first delay in
        // seconds, the same for every list.
        case ev::ended:
            (void)reconnect_session_ended(st, s.enabled, false, host, 5, s.at_ms);
            break;
        case ev::asked_end:
            (void)reconnect_session_ended(st, s.enabled, true, host, 5, s.at_ms);
            break;
        // No host is passed for a failed try, so the schedule must still hold the one from the
        // session's end. The host check below would catch its loss.
        case ev::failed: (void)reconnect_try_failed(st, s.enabled, 5, s.at_ms); break;
        // Poll is the one event whose return value is checked here. The others are judged by the
        // state they leave.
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

// The wait runs from the end of the session: 90'000 + 5'000 = 95'000, and a poll one millisecond
// earlier must give none. Handing out try_now also ends the wait, so the same try is not handed
// out twice.
TEST(ReconnectSchedule, NodeClosingASessionIsTriedAfterTheFirstDelay) {
    // A steady session, and one that ended before a minute was up.
    run({
        {ev::connected, 0},
        {ev::ended, 90'000, "", true, true, 5},
        {ev::poll, 94'999, "", true, true, 5, reconnect_step::none},
        {ev::poll, 95'000, "", true, false, 0, reconnect_step::try_now},
        {ev::connected, 95'100},
    });
    // With no failed try before it, a session of half a second gets the first delay as well: 500 +
    // 5'000 = 5'500.
    run({
        {ev::connected, 0},
        {ev::ended, 500, "", true, true, 5},
        {ev::poll, 5'499, "", true, true, 5, reconnect_step::none},
        {ev::poll, 5'500, "", true, false, 0, reconnect_step::try_now},
    });
}

// Being connected does not by itself start the delays over. The second session lasts 400 ms, so
// its end counts as a failed try and the wait grows from 5 to 10. Each wait is measured from the
// latest failure, as in 6'500 + 10'000 = 16'500, and once 300 is reached it stays there.
TEST(ReconnectSchedule, DelaysGrowWhileTheNodeDropsOrRefusesEveryTry) {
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

// After two failures the next wait would be 20 seconds. The last session lasts exactly
// RECONNECT_STEADY_MS, which is already enough to bring it back to 5.
TEST(ReconnectSchedule, ASessionThatHeldStartsTheDelaysOver) {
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

// Without the refusal these short sessions would each be followed by a 5-second wait. The poll a
// minute later shows that nothing was left scheduled.
TEST(ReconnectSchedule, RefusedLoginIsNotTried) {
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
    // Here the blocks part right after the space between the words, so that space must be kept
    // when the next block is joined on.
    run({
        {ev::connected, 0},
        {ev::text, 10, "Sorry, Login "},
        {ev::text, 20, "INCORRECT.\r"},
        {ev::ended, 30},
        {ev::poll, 60'000},
    });
}

TEST(ReconnectSchedule, OnlyTheNewestTextOfThisConnectionTellsARefusal) {
    // Text after it means the session went on: the refusal was not its end.
    for (const char fill : {'x', '.'}) {
        // As many bytes as the schedule keeps, which pushes the refusal out entirely. The step
        // holds only a pointer to them, so this string must outlive the call of run.
        const std::string later(RECONNECT_TAIL_BYTES, fill);
        run({
            {ev::connected, 0},
            {ev::text, 100, "Sorry, login incorrect.\r"},
            {ev::text, 200, later.c_str()},
            {ev::ended, 300, "", true, true, 5},
        });
    }
    // A refusal on the connection before does not count for this one.
    run({
        {ev::text, 0, "Login incorrect.\r"},
        {ev::connected, 100},
        {ev::text, 200, "Welcome\r"},
        {ev::ended, 300, "", true, true, 5},
    });
    // No text arrives on the new connection, so nothing could push the old refusal out. Connecting
    // must itself forget the text from before.
    run({
        {ev::text, 0, "login incorrect\r"},
        {ev::connected, 10},
        {ev::ended, 30, "", true, true, 5},
    });
}

// A wait ended by the setting is reported as cancelled once. The next poll gives none, even with
// the setting on again, so switching it back does not revive the old wait.
TEST(ReconnectSchedule, TheUserOrTheSettingEndsTheTries) {
    // The user's Disconnect ended the session.
    run({
        {ev::connected, 0},
        {ev::asked_end, 90'000},
        {ev::poll, 200'000},
    });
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
    // The setting counts at each failure anew: the first wait was granted, but the failed try that
    // follows it gets none.
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::poll, 6'000, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 6'100, "", false},
    });
}

// Without the stop the last wait here would be 20 seconds, after a short session and a failed try.
TEST(ReconnectSchedule, AStopOrTheUsersDisconnectStartsTheNextSeriesAtTheFirstDelay) {
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::poll, 6'000, "", true, false, 0, reconnect_step::try_now},
        {ev::failed, 6'100, "", true, true, 10},
        {ev::stop, 7'000},
        {ev::connected, 8'000}, // the user's own connect
        {ev::ended, 9'000, "", true, true, 5},
    });
    // Without the user's disconnect the last wait would be 10 seconds, as the session before it is
    // too short to start the delays over.
    run({
        {ev::connected, 0},
        {ev::ended, 1'000, "", true, true, 5},
        {ev::poll, 6'000, "", true, false, 0, reconnect_step::try_now},
        {ev::connected, 6'100},
        {ev::asked_end, 7'000},
        {ev::connected, 8'000},
        {ev::ended, 9'000, "", true, true, 5},
    });
}

// The flag is up from the poll that hands out try_now until the outcome of that try is known, and
// stays down during the wait before it.
TEST(ReconnectSchedule, OnlyATryCountsAsTrying) {
    reconnect_schedule st;
    reconnect_connected(st, 0);
    EXPECT_FALSE(st.trying);
    ASSERT_EQ(reconnect_session_ended(st, true, false, 0, 5, 100), reconnect_after::waiting);
    EXPECT_FALSE(st.trying);
    ASSERT_EQ(reconnect_poll(st, true, 5'100), reconnect_step::try_now);
    EXPECT_TRUE(st.trying);
    reconnect_connected(st, 5'200);
    EXPECT_FALSE(st.trying);
    // A failed try, a stop and the end of a session each end a try too.
    ASSERT_EQ(reconnect_session_ended(st, true, false, 0, 5, 6'000), reconnect_after::waiting);
    // The session lasted 800 ms, so the wait was 10 seconds and ended at 16'000. A poll long after
    // that still gives the try.
    ASSERT_EQ(reconnect_poll(st, true, 60'000), reconnect_step::try_now);
    ASSERT_TRUE(reconnect_try_failed(st, true, 5, 60'100));
    EXPECT_FALSE(st.trying);
    ASSERT_EQ(reconnect_poll(st, true, 120'000), reconnect_step::try_now);
    // The return value tells whether a wait was ended. Here the poll had already ended it, yet the
    // stop must still clear the try.
    EXPECT_FALSE(reconnect_stop(st)) << "no wait was under way";
    EXPECT_FALSE(st.trying);
}

TEST(ReconnectSchedule, NoHostToGoBackToSchedulesNothing) {
    reconnect_schedule st;
    reconnect_connected(st, 0);
    // The session was steady and the setting is on, so the host of -1 is all that prevents a wait.
    EXPECT_EQ(reconnect_session_ended(st, true, false, -1, 5, 90'000), reconnect_after::nothing);
    EXPECT_FALSE(st.waiting);
    EXPECT_EQ(reconnect_poll(st, true, 200'000), reconnect_step::none);
}

TEST(ReconnectSchedule, SecondsLeftRoundUp) {
    reconnect_schedule st;
    // -1 means that no try is awaited, which keeps it apart from 0, a try that is due.
    EXPECT_EQ(reconnect_seconds_left(st, 0), -1);
    reconnect_connected(st, 0);
    ASSERT_EQ(reconnect_session_ended(st, true, false, 0, 5, 1'000), reconnect_after::waiting);
    // The wait ends at 1'000 + 5'000 = 6'000. At 1'001 there are 4'999 ms left, shown as 5, and at
    // 5'001 the last 999 ms show as 1. Past the end the result stays at 0 and does not go
    // negative, as no poll has taken the try yet.
    const struct {
        int64_t at;
        int32_t left;
    } cases[] = {{1'000, 5}, {1'001, 5}, {1'999, 5}, {2'000, 4},
                 {5'001, 1}, {6'000, 0}, {7'000, 0}, {9'000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(reconnect_seconds_left(st, c.at), c.left);
    }
}

} // namespace
