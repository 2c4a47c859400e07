// The reconnect schedule and its stop rules.
#include "reconnect.h"

#include <algorithm>
#include <cstring>

namespace {

// Decides when a lost session is tried again, working only on the caller's state and clock. A
// session's end or a failed try starts a wait, schedule_tick turns a due wait into a try, and the
// caller reports back through schedule_connected or schedule_try_failed. Text noted during the
// session is searched at its end for this phrase, which must stay in lower case because only the
// searched text is folded.
constexpr std::string_view Refused = "login incorrect";

void begin_wait(reconnect_schedule& s, int first, std::int64_t now_ms) {
    s.delay = reconnect_wait(first, s.tries);
    s.due_ms = now_ms + static_cast<std::int64_t>(s.delay) * 1000;
    s.waiting = true;
}

} // namespace

// With first 5, three tries give 40 s, and six give 320, cut to 300. A first below 1 counts as 1,
// since zero would never grow.
int reconnect_wait(int first, int tries) {
    std::int64_t d = std::max(first, 1);
    for (int i = 0; i < tries && d < ReconnectMaxDelay; ++i) d *= 2;
    return static_cast<int>(std::min<std::int64_t>(d, ReconnectMaxDelay));
}

bool says_login_incorrect(std::string_view text) {
    auto same = [](char a, char b) {
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        return a == b;
    };
    return std::search(text.begin(), text.end(), Refused.begin(), Refused.end(), same) !=
           text.end();
}

void schedule_note_text(reconnect_schedule& s, std::string_view text) {
    constexpr std::size_t room = sizeof s.tail;
    if (text.size() >= room) text = text.substr(text.size() - room);
    // Old bytes give way to new ones: with 60 held and 10 arriving, the last 54 move to the front
    // and the tail is full at 64. A phrase split between two calls is thus still found.
    std::size_t keep = std::min(static_cast<std::size_t>(s.tail_len), room - text.size());
    std::memmove(s.tail, s.tail + s.tail_len - keep, keep);
    std::memcpy(s.tail + keep, text.data(), text.size());
    s.tail_len = static_cast<int>(keep + text.size());
}

void schedule_connected(reconnect_schedule& s, std::int64_t now_ms) {
    s.waiting = false;
    s.trying = false;
    s.connected_ms = now_ms;
    s.tail_len = 0;
}

end_outcome schedule_session_end(reconnect_schedule& s, bool enabled, bool asked, int host,
                                 int first, std::int64_t now_ms) {
    // Both tests read fields that are cleared just below, so they must come first.
    bool steady = s.connected_ms >= 0 && now_ms - s.connected_ms >= ReconnectSteadyMs;
    bool refused = says_login_incorrect(std::string_view(s.tail, s.tail_len));
    s.connected_ms = -1;
    s.tail_len = 0;
    s.waiting = false;
    s.trying = false;
    if (asked) s.tries = 0;
    if (!enabled || asked || host < 0) return end_outcome::none;
    if (refused) {
        s.tries = 0;
        return end_outcome::refused;
    }
    // A short session leaves the count alone, so the next wait is longer than the last until the
    // maximum is reached.
    if (steady) s.tries = 0;
    s.host = host;
    begin_wait(s, first, now_ms);
    return end_outcome::waiting;
}

bool schedule_try_failed(reconnect_schedule& s, bool enabled, int first, std::int64_t now_ms) {
    s.trying = false;
    s.connected_ms = -1;
    if (!enabled || s.host < 0) {
        s.waiting = false;
        return false;
    }
    begin_wait(s, first, now_ms);
    return true;
}

bool schedule_stop(reconnect_schedule& s) {
    bool was = s.waiting;
    s.waiting = false;
    s.trying = false;
    s.tries = 0;
    return was;
}

tick_outcome schedule_tick(reconnect_schedule& s, bool enabled, std::int64_t now_ms) {
    if (!s.waiting) return tick_outcome::none;
    if (!enabled) {
        schedule_stop(s);
        return tick_outcome::cancelled;
    }
    if (now_ms < s.due_ms) return tick_outcome::none;
    s.waiting = false;
    s.trying = true;
    // Counted as the try starts, so if it fails the next wait is already doubled: 5 s, then 10 s.
    if (s.tries < ReconnectMaxDelay) ++s.tries; // the doubling has stopped long before
    return tick_outcome::connect;
}

int schedule_seconds_left(const reconnect_schedule& s, std::int64_t now_ms) {
    if (!s.waiting) return -1;
    std::int64_t left = s.due_ms - now_ms;
    // Rounds up: 4001 ms left shows as 5, 4000 as 4.
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}
