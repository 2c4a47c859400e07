// One client's session with the node: login, commands, the trace options
// command and the monitor feed it selects. Pure logic over byte buffers, with
// the time passed in, so that it runs without a socket.
#pragma once

#include "options.h"
#include "trace.h"
#include "traffic.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class login_state { await_user, await_password, logged_in, closing };

struct session {
    const node_options* opts = nullptr;
    int id = 0;
    login_state state = login_state::await_user;
    bool prompted = false;  // the node has asked "user:" itself
    int64_t prompt_due = 0; // when to ask if no login line has come
    std::string user;

    bool trace_seen = false;
    trace_settings trace;
    traffic_gen traffic;
    int64_t next_frame = -1; // when the next monitor frame is due; -1: none
    int frames_sent = 0;

    std::string in;          // received bytes not yet taken as lines
    bool after_cr = false;   // an LF right after a CR is not a second line end
    size_t line_len = 0;     // bytes of the line being received
    bool discarding = false; // dropping the rest of an overlong line

    std::string out;     // bytes waiting to be sent
    size_t hold_len = 0; // before hold_until only this many of them may go
    int64_t hold_until = 0;
};

void session_start(session& s, int id, const node_options& opts, int64_t now_ms);

// Takes bytes received from the client.
void session_input(session& s, const char* data, size_t len, int64_t now_ms);

// Does what is due at `now_ms`: the prompts, the next monitor frame.
void session_tick(session& s, int64_t now_ms);

// The next time session_tick has something to do; -1 for none.
int64_t session_next_due(const session& s, int64_t now_ms);

// How many bytes of `out` may be sent now.
size_t session_sendable(const session& s, int64_t now_ms);
// Drops `n` sent bytes from the front of `out`.
void session_sent(session& s, size_t n);

// The node has asked to end the connection once `out` is sent.
inline bool session_closing(const session& s) {
    return s.state == login_state::closing;
}

// Queued output beyond which the node makes no more monitor frames for a
// client that does not read.
inline constexpr size_t session_out_limit = 256 * 1024;
