// The schedule of reconnect tries and the rules that stop them.
#include "reconnect_schedule.h"

#include <algorithm>
#include <cstring>

namespace {

// Decides when to try a lost connection again. A session's end or a failed try sets a due time,
// polling turns that into one try, and the caller reports the outcome, which either starts a
// session or sets a longer wait. The text received is kept as a short tail, searched for this
// phrase when the session ends. The phrase must stay in lower case, since only the received side
// is folded.
constexpr std::string_view REFUSED = "login incorrect";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void start_wait(reconnect_schedule& st, int32_t first_s, int64_t now_ms) {
    st.delay_s = reconnect_delay(first_s, st.tries);
    st.due_ms = now_ms + int64_t{st.delay_s} * 1000;
    st.waiting = true;
}

} // namespace

int32_t reconnect_delay(int32_t first_s, int32_t tries) {
    if (first_s < 1) first_s = 1;
    int64_t d = first_s;
    // Stops doubling once the limit is reached, so a large `tries` cannot overflow `d`. A first
    // delay of 5 gives 5, 10, 20 and so on up to the limit.
    for (int32_t i = 0; i < tries && d < RECONNECT_MAX_DELAY_S; i++) d *= 2;
    return d > RECONNECT_MAX_DELAY_S ? RECONNECT_MAX_DELAY_S : static_cast<int32_t>(d);
}

bool login_refused_in(std::string_view text) {
    const auto same = [](char a, char b) { return lower(a) == b; };
    return std::search(text.begin(), text.end(), REFUSED.begin(), REFUSED.end(), same) !=
           text.end();
}

void reconnect_note_text(reconnect_schedule& st, std::string_view text) {
    constexpr size_t room = sizeof st.tail;
    if (text.size() >= room) text = text.substr(text.size() - room);
    // Keeps as much of the old tail as the new text leaves room for, so a phrase split between two
    // calls is still found. Were the room 64, a tail of 60 and a text of 10 would keep the last
    // 54.
    const size_t keep = std::min(static_cast<size_t>(st.tail_len), room - text.size());
    memmove(st.tail, st.tail + st.tail_len - keep, keep);
    memcpy(st.tail + keep, text.data(), text.size());
    st.tail_len = static_cast<int32_t>(keep + text.size());
}

// `tries` is left alone: a session that drops again before RECONNECT_STEADY_MS must go on
// lengthening the delay.
void reconnect_connected(reconnect_schedule& st, int64_t now_ms) {
    st.waiting = false;
    st.trying = false;
    st.session_start_ms = now_ms;
    st.tail_len = 0;
}

reconnect_after reconnect_session_ended(reconnect_schedule& st, bool enabled, bool asked,
                                        int32_t host, int32_t first_s, int64_t now_ms) {
    // Both answers are taken before the fields they rest on are cleared below. A start of -1 means
    // no session was up, which is never steady.
    const bool steady =
        st.session_start_ms >= 0 && now_ms - st.session_start_ms >= RECONNECT_STEADY_MS;
    const bool refused =
        login_refused_in(std::string_view(st.tail, static_cast<size_t>(st.tail_len)));
    st.session_start_ms = -1;
    st.tail_len = 0;
    st.waiting = false;
    st.trying = false;
    if (asked) st.tries = 0;
    if (!enabled || asked || host < 0) return reconnect_after::nothing;
    // No wait is started after a refused login, so the same login is not sent again by itself.
    if (refused) {
        st.tries = 0;
        return reconnect_after::login_refused;
    }
    if (steady) st.tries = 0;
    st.host = host;
    start_wait(st, first_s, now_ms);
    return reconnect_after::waiting;
}

// Reuses the host stored when the session ended and keeps `tries`, which the poll has already
// raised, so this wait is longer until the limit.
bool reconnect_try_failed(reconnect_schedule& st, bool enabled, int32_t first_s, int64_t now_ms) {
    st.trying = false;
    st.session_start_ms = -1;
    if (!enabled || st.host < 0) {
        st.waiting = false;
        return false;
    }
    start_wait(st, first_s, now_ms);
    return true;
}

bool reconnect_stop(reconnect_schedule& st) {
    // False while a try is under way, because the poll cleared `waiting` when it began.
    const bool was = st.waiting;
    st.waiting = false;
    st.trying = false;
    st.tries = 0;
    return was;
}

reconnect_step reconnect_poll(reconnect_schedule& st, bool enabled, int64_t now_ms) {
    if (!st.waiting) return reconnect_step::none;
    if (!enabled) {
        reconnect_stop(st);
        return reconnect_step::cancelled;
    }
    if (now_ms < st.due_ms) return reconnect_step::none;
    // Cleared before returning, so one wait yields a single try_now.
    st.waiting = false;
    st.trying = true;
    if (st.tries < RECONNECT_MAX_DELAY_S) st.tries++; // the doubling stops long before
    return reconnect_step::try_now;
}

int32_t reconnect_seconds_left(const reconnect_schedule& st, int64_t now_ms) {
    if (!st.waiting) return -1;
    const int64_t left = st.due_ms - now_ms;
    // Rounds up, so 1 ms left shows as 1 and 4001 ms as 5; 0 means due, -1 no wait.
    return left <= 0 ? 0 : static_cast<int32_t>((left + 999) / 1000);
}
