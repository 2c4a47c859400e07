// One client's session with the node: login, commands, the trace options
// command and the monitor feed it selects.
#include "session.h"

#include "accounts.h"
#include "identity.h"

#include <cstdio>
#include <string_view>

namespace {

using sv = std::string_view;

// A line longer than this is taken as ended there.
constexpr size_t max_line = 1024;

// Copies what a client sent into a reply or a diagnostic, with control bytes
// and the two framing bytes made harmless.
void append_echo(sv line, std::string& out) {
    for (unsigned char c : line) out += (c < 0x20 || c == 0x7F || c >= 0xFE) ? '?' : char(c);
}

std::string printable(sv text) {
    std::string out;
    append_echo(text, out);
    return out;
}

void note(const session& s, const std::string& what) {
    if (s.opts->verbose) fprintf(stderr, "simnode: client %d: %s\n", s.id, what.c_str());
}

// Finds the line that starts at `pos` in `in`: it ends at CR or LF.
bool next_line(const std::string& in, size_t pos, sv& line, size_t& next) {
    for (size_t i = pos; i < in.size(); i++) {
        if (in[i] == '\r' || in[i] == '\n') {
            line = sv(in).substr(pos, i - pos);
            next = i + 1;
            return true;
        }
    }
    return false;
}

void send_text(session& s, sv text) {
    s.out += text;
}

void send_prompt(session& s) {
    s.out += node_prompt;
    s.out += '\r';
}

// The port-list frame, followed by a quiet time so that it ends the block a
// client receives: a client takes everything after it in a block as its payload.
void send_portlist(session& s, int64_t now) {
    if (s.opts->no_portlist) return;
    append_portlist_frame(s.opts->radio_ports, s.opts->portlist_closed, s.out);
    s.hold_len = s.out.size();
    s.hold_until = now + s.opts->portlist_gap_ms;
    note(s, "sent the port list");
}

void close_session(session& s, const std::string& why) {
    s.state = login_state::closing;
    note(s, why);
}

void apply_trace(session& s, sv line, int64_t now) {
    trace_settings t;
    if (!parse_trace_command(line, t)) {
        note(s, "ignored a malformed trace options command");
        return;
    }
    s.trace = t;
    if (!s.trace_seen) s.next_frame = now + s.opts->interval_ms / 2;
    s.trace_seen = true;
    note(s, "trace options " + describe_trace(t));
}

void log_in(session& s, sv user, sv password) {
    if (!accounts_check(user, password)) {
        send_text(s, "Sorry, login incorrect.\r");
        close_session(s, "login refused for " + printable(user));
        return;
    }
    s.user = user;
    s.state = login_state::logged_in;
    // The first line in colour; the next one starts with a code back to plain.
    send_text(s, "\x1B\x53Welcome to SIMNOD, a simulated packet node (Q0SIM-2).\r"
                 "\x1B\x01Type HELP for the commands, BYE to leave.\r");
    send_prompt(s);
    note(s, "logged in as " + printable(s.user));
}

// Whether `word` (at least one letter) abbreviates `command`, in any letter case.
bool abbreviates(sv word, sv command) {
    if (word.empty() || word.size() > command.size()) return false;
    for (size_t i = 0; i < word.size(); i++)
        if ((word[i] & ~0x20) != command[i]) return false;
    return true;
}

void run_command(session& s, sv line) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    sv word = line.substr(0, line.find(' '));
    if (line.empty()) {
        send_prompt(s);
    } else if (abbreviates(word, "BYE")) {
        send_text(s, "73 de Q0SIM-2, goodbye.\r");
        close_session(s, "said goodbye");
    } else if (abbreviates(word, "HELP")) {
        send_text(s, "SIMNOD:Q0SIM-2} Commands:\r"
                     "HELP   this text\r"
                     "PORTS  the radio ports\r"
                     "NODES  the nodes this node knows\r"
                     "BYE    end the session\r"
                     "Anything else is echoed back.\r");
        send_prompt(s);
    } else if (abbreviates(word, "PORTS")) {
        append_ports_listing(s.opts->radio_ports, s.out);
    } else if (abbreviates(word, "NODES")) {
        send_text(s, "SIMNOD:Q0SIM-2} Nodes\r"
                     "Q4NOD:Q4NOD-7      QA3NOD:QA3NOD-1    QL0SIM:QL0SIM-3\r"
                     "BBS:Q4NOD-4\r");
        send_prompt(s);
    } else {
        send_text(s, "Echo: ");
        append_echo(line, s.out);
        send_text(s, "\r");
        send_prompt(s);
    }
}

// One line from the client, in whatever state the session is.
void take_line(session& s, sv line, int64_t now) {
    if (is_trace_command(line)) {
        apply_trace(s, line, now);
        return;
    }
    if (line == program_tag) {
        send_portlist(s, now);
        return;
    }
    switch (s.state) {
    case login_state::await_user:
        if (line.empty()) {
            send_text(s, "user:\r");
        } else {
            s.user = line;
            s.state = login_state::await_password;
            send_text(s, "password:\r");
        }
        s.prompted = true;
        break;
    case login_state::await_password: log_in(s, s.user, line); break;
    case login_state::logged_in: run_command(s, line); break;
    case login_state::closing: break;
    }
}

// A whole login line: user CR password CR tag CR. With an empty user name the
// client means to log in by hand, so the node asks.
void take_login_line(session& s, sv user, sv password, int64_t now) {
    if (user.empty()) {
        send_text(s, "user:\r");
        s.prompted = true;
        note(s, "login line without a user name");
    } else {
        log_in(s, user, password);
        if (session_closing(s)) return;
    }
    send_portlist(s, now);
}

// Takes the complete lines received so far. Before the node has asked for a
// user name, a line may be the start of a login line whose rest is on its way,
// so it waits for three lines until the prompt delay has passed.
void take_lines(session& s, int64_t now) {
    size_t pos = 0;
    while (!session_closing(s)) {
        sv l1;
        size_t n1;
        if (!next_line(s.in, pos, l1, n1)) break;
        if (s.state == login_state::await_user && !s.prompted && !is_trace_command(l1) &&
            l1 != program_tag) {
            sv l2, l3;
            size_t n2, n3;
            bool have3 = next_line(s.in, n1, l2, n2) && next_line(s.in, n2, l3, n3);
            if (have3 && l3 == program_tag && !is_trace_command(l2)) {
                pos = n3;
                take_login_line(s, l1, l2, now);
                continue;
            }
            if (!have3 && now < s.prompt_due) break;
        }
        pos = n1;
        take_line(s, l1, now);
    }
    s.in.erase(0, pos);
}

bool held(const session& s, int64_t now) {
    return now < s.hold_until;
}

} // namespace

void session_start(session& s, int id, const node_options& opts, int64_t now_ms) {
    s = session{};
    s.opts = &opts;
    s.id = id;
    s.prompt_due = now_ms + opts.prompt_delay_ms;
    uint64_t seed = opts.seed * 0x100000001B3ull + static_cast<uint64_t>(id);
    traffic_init(s.traffic, seed, opts.seeded);
}

void session_input(session& s, const char* data, size_t len, int64_t now_ms) {
    for (size_t i = 0; i < len; i++) {
        char c = data[i];
        bool skip = c == '\n' && s.after_cr;
        s.after_cr = c == '\r';
        if (skip) continue;
        bool line_end = c == '\r' || c == '\n';
        if (s.discarding) {
            // The rest of an overlong line is dropped; its end ends nothing more.
            s.discarding = !line_end;
            continue;
        }
        s.in += c;
        s.line_len = line_end ? 0 : s.line_len + 1;
        if (s.line_len == max_line) {
            s.in += '\r';
            s.line_len = 0;
            s.discarding = true;
        }
    }
    take_lines(s, now_ms);
}

void session_tick(session& s, int64_t now_ms) {
    if (session_closing(s)) return;
    if (s.state == login_state::await_user && !s.prompted && now_ms >= s.prompt_due) {
        take_lines(s, now_ms);
        if (s.state == login_state::await_user && !s.prompted) {
            send_text(s, "user:\r");
            s.prompted = true;
            note(s, "no login line: asking");
        }
    }
    if (s.trace_seen && s.next_frame >= 0 && now_ms >= s.next_frame && !session_closing(s)) {
        if (held(s, now_ms)) {
            s.next_frame = s.hold_until;
            return;
        }
        int64_t mean = s.opts->interval_ms;
        s.next_frame = now_ms + mean / 2 + s.traffic.rng.below(static_cast<uint32_t>(mean) + 1);
        if (s.out.size() >= session_out_limit) return;
        size_t before = s.out.size();
        if (!append_allowed_frame(s.traffic, s.trace, s.opts->radio_ports, s.out)) return;
        s.frames_sent++;
        if (s.opts->close_mid_frame) {
            // Keep the 0xFF and the first half of the content.
            size_t content = s.out.size() - before - 2;
            s.out.resize(before + 1 + content / 2);
            close_session(s, "closing in the middle of a monitor frame");
        }
    }
}

int64_t session_next_due(const session& s, int64_t now_ms) {
    int64_t due = -1;
    auto consider = [&due](int64_t t) {
        if (due < 0 || t < due) due = t;
    };
    if (held(s, now_ms) && s.out.size() > s.hold_len) consider(s.hold_until);
    if (session_closing(s)) return due;
    if (s.state == login_state::await_user && !s.prompted) consider(s.prompt_due);
    if (s.trace_seen && s.next_frame >= 0) consider(s.next_frame);
    return due;
}

size_t session_sendable(const session& s, int64_t now_ms) {
    if (held(s, now_ms) && s.hold_len < s.out.size()) return s.hold_len;
    return s.out.size();
}

void session_sent(session& s, size_t n) {
    s.out.erase(0, n);
    s.hold_len = n < s.hold_len ? s.hold_len - n : 0;
}
