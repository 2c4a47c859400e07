// The node connection: connect, login, the trace options command, sending and disconnecting.
#pragma once

#include "send_queue.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

struct host_entry;

extern int sock;            // socket of the node connection, -1 = none
extern int connected;       // 1 while a connection is up
extern time_t connect_time; // wall-clock time of the last successful connect

// Why a connection attempt failed, shown as "Connection failed: CAUSE.".
struct connect_failure {
    int lookup_error; // getaddrinfo's result, 0 when the lookup worked
    int sys_error;    // errno of the failing step, 0 when none
    bool timed_out;   // no answer within the time limit
};
// The short cause for the user: "connection refused", "no answer within 5 s",
// "unknown host or service", or the system's own text.
[[nodiscard]] const char* connect_cause(const connect_failure& why);

// Connects to host:port within 5 seconds, waiting for it; returns a blocking
// socket with TCP keep-alive on, or -1 (with the reason in *why when given).
[[nodiscard]] int tcp_connect(const char* host, const char* port, connect_failure* why = nullptr);
// The host as the user sees it: its name, or HOST:PORT when it has none
// ([ADDRESS]:PORT for an IPv6 address); returns the length.
int format_host_label(char* buf, size_t size, const host_entry& h);
// Starts a connect to hosts[index] and returns without waiting for the node:
// the program goes on drawing and reading keys while the main loop waits for
// the answer (connect_check). Once connected it logs in with the entry as it
// was when the connect started and switches the monitor feed on; what the
// node sends then, its port list first, the main loop takes in. A connect
// that still waits is given up for the new one.
void do_connect(int index);
// Whether a connect waits for the node's answer.
[[nodiscard]] bool connect_waiting();
// The socket of the connect that waits (to be watched for writing), or -1.
[[nodiscard]] int connect_wait_fd();
// Microseconds until the connect that waits gives up (0: now), -1 when none waits.
[[nodiscard]] int64_t connect_wait_left_us();
// Takes a waiting connect further when its answer has come or its 5 seconds
// are over: the login, or "Connection failed: CAUSE.". Does nothing otherwise.
void connect_check();
// Gives up the connect that waits, without a word; whether one waited.
bool connect_cancel();
// The entry of hosts that the connect that waits was started for, or -1.
[[nodiscard]] int connect_wait_entry();
// Entry i of hosts was removed (a later one cannot be the waiting connect's
// own: the host editor refuses that): the waiting connect's entry moves up with
// the entries after i, so that the session names its own host once it is up.
void connect_entry_removed(int i);
// Everything for the node goes through one send queue, in order, and the
// socket takes from it without ever blocking the program: a node that stops
// reading cannot freeze the keyboard, the menu or Quit. The queue is a fixed
// buffer of SEND_QUEUE_BYTES (send_queue.h); a line is queued whole or
// refused whole.
inline constexpr char SEND_QUEUE_FULL[] = "Send queue full: line not sent.\n";

// Queues len bytes (copied to the session log first) and sends what the
// socket takes at once; returns len, or -1 when there is no socket, nothing
// to send, the bytes do not fit the queue (nothing queued or logged), or the
// connection has failed.
int tcp_send(const char* data, int len);
// Sends len bytes as tcp_send does, but writes logged (logged_len bytes) to
// the session log in their place: a password goes to the node, asterisks to the log.
int tcp_send_masked(const char* data, int len, const char* logged, int logged_len);
// Whether len more bytes fit the send queue now.
[[nodiscard]] bool send_queue_fits(int len);
// Bytes waiting in the send queue.
[[nodiscard]] int send_queue_length();
// Sends from the queue what the socket takes without waiting; the main loop
// calls it whenever the socket is writable and bytes wait.
void send_queue_flush();
// Empties the send queue (a connection's end; tests).
void send_queue_reset();
// Sends the running form of the trace options command when a socket is open;
// says "Send queue full: line not sent." when it does not fit.
void send_trace_options();
// Closes the connection and resets every per-connection state.
void tcp_disconnect();
// Closes an open socket, empties the send queue and puts the connection
// variables back to their values at program start; draws nothing and leaves
// the other modules alone.
void connection_reset();

// The login line "user CR password CR ZAVDorlink CR"; returns its length.
int format_login_line(char* buf, size_t size, const host_entry& h);
// The trace options command, running form or connect-time form; returns its length.
int format_trace_options(char* buf, size_t size, bool connect_form);
