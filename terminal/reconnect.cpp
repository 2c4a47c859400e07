// The schedule of reconnect tries and the rules that stop them.
#include "reconnect.h"

#include <algorithm>
#include <cstring>

// Turns the end of a session or a failed try into a timed wait, and the end of that wait into the
// next try. reconnect_poll counts a try as it hands it out, so the following wait is longer.
// Received text gathers in a short tail, which is searched for a refused login when the session
// ends.
int32_t auto_reconnect = 0;
reconnect_state reconnect;

namespace {

constexpr std::string_view REFUSED = "login incorrect";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void start_wait(reconnect_state& st, int32_t first_s, int64_t now_ms) {
    st.delay_s = reconnect_delay(first_s, st.tries);
    st.due_ms = now_ms + int64_t{st.delay_s} * 1000;
    st.waiting = true;
}

} // namespace

int32_t reconnect_delay(int32_t first_s, int32_t tries) {
    if (first_s < 1) first_s = 1;
    int64_t d = first_s;
    // With first_s 5, three tries give 40 and six give 320, cut to 300. Stopping at the limit
    // keeps d from overflowing however large tries is.
    for (int32_t i = 0; i < tries && d < RECONNECT_MAX_DELAY_S; i++) d *= 2;
    return d > RECONNECT_MAX_DELAY_S ? RECONNECT_MAX_DELAY_S : static_cast<int32_t>(d);
}

void reconnect_note_text(reconnect_state& st, std::string_view text) {
    constexpr size_t room = sizeof st.tail;
    if (text.size() >= room) {
        memcpy(st.tail, text.data() + text.size() - room, room);
        st.tail_len = static_cast<int32_t>(room);
        return;
    }
    // With 60 bytes stored and 10 new ones, keep is 54 and the oldest 6 go. A phrase split across
    // two calls still ends up whole in the tail.
    const size_t keep = std::min(static_cast<size_t>(st.tail_len), room - text.size());
    memmove(st.tail, st.tail + st.tail_len - keep, keep);
    memcpy(st.tail + keep, text.data(), text.size());
    st.tail_len = static_cast<int32_t>(keep + text.size());
}

bool login_refused_in(std::string_view text) {
    if (text.size() < REFUSED.size()) return false;
    for (size_t i = 0; i + REFUSED.size() <= text.size(); i++) {
        size_t k = 0;
        while (k < REFUSED.size() && lower(text[i + k]) == REFUSED[k]) k++;
        if (k == REFUSED.size()) return true;
    }
    return false;
}

// tries stays as it is, because whether this session lasts long enough to restart the delays is
// known at its end.
void reconnect_connected(reconnect_state& st, int64_t now_ms) {
    st.waiting = false;
    st.session_start = now_ms;
    st.tail_len = 0;
}

reconnect_after reconnect_session_ended(reconnect_state& st, bool enabled, int32_t host,
                                        int32_t first_s, int64_t now_ms) {
    // Both results are taken before the start time and the tail they depend on are cleared below.
    const bool steady = st.session_start >= 0 && now_ms - st.session_start >= RECONNECT_STEADY_MS;
    const bool refused = login_refused_in(std::string_view(st.tail, st.tail_len));
    st.session_start = -1;
    st.tail_len = 0;
    st.waiting = false;
    if (!enabled || host < 0) return reconnect_after::nothing;
    if (refused) {
        st.tries = 0;
        return reconnect_after::login_refused;
    }
    if (steady) st.tries = 0;
    st.host = host;
    start_wait(st, first_s, now_ms);
    return reconnect_after::waiting;
}

bool reconnect_try_failed(reconnect_state& st, bool enabled, int32_t first_s, int64_t now_ms) {
    st.session_start = -1;
    if (!enabled || st.host < 0) {
        st.waiting = false;
        return false;
    }
    start_wait(st, first_s, now_ms);
    return true;
}

bool reconnect_stop(reconnect_state& st) {
    const bool was = st.waiting;
    st.waiting = false;
    st.tries = 0;
    return was;
}

reconnect_step reconnect_poll(reconnect_state& st, bool enabled, int64_t now_ms) {
    if (!st.waiting) return reconnect_step::none;
    if (!enabled) {
        reconnect_stop(st);
        return reconnect_step::cancelled;
    }
    if (now_ms < st.due_ms) return reconnect_step::none;
    st.waiting = false;
    // Counted before the outcome is known: a failure after the first 5 s wait finds tries at 1 and
    // waits 10 s.
    if (st.tries < RECONNECT_MAX_DELAY_S) st.tries++; // the doubling stops long before
    return reconnect_step::try_now;
}

int32_t reconnect_seconds_left(const reconnect_state& st, int64_t now_ms) {
    if (!st.waiting) return -1;
    const int64_t left = st.due_ms - now_ms;
    // Adding 999 rounds up: 4001 ms left gives 5, 4000 gives 4.
    return left <= 0 ? 0 : static_cast<int32_t>((left + 999) / 1000);
}
