// The node connection: connect, login, the trace options command, sending and disconnecting.
#pragma once

#include <cstddef>
#include <ctime>

struct host_entry;

extern int sock;            // socket of the node connection, -1 = none
extern int connected;       // 1 while a connection is up
extern time_t connect_time; // wall-clock time of the last successful connect

// Connects to host:port within 5 seconds; returns a blocking socket or -1.
[[nodiscard]] int tcp_connect(const char* host, const char* port);
// Connects to hosts[index], logs in, switches the monitor feed on and waits for the port list.
void do_connect(int index);
// Sends len bytes (copied to the session log first), all of them unless the
// connection fails; returns the count sent, or -1 when nothing could be sent.
int tcp_send(const char* data, int len);
// Sends len bytes as tcp_send does, but writes logged (logged_len bytes) to
// the session log in their place: a password goes to the node, asterisks to the log.
int tcp_send_masked(const char* data, int len, const char* logged, int logged_len);
// Sends the running form of the trace options command when a socket is open.
void send_trace_options();
// Closes the connection and resets every per-connection state.
void tcp_disconnect();
// Closes an open socket and puts the connection variables back to their
// values at program start; draws nothing and leaves the other modules alone.
void connection_reset();

// The login line "user CR password CR ZAVDorlink CR"; returns its length.
int format_login_line(char* buf, size_t size, const host_entry& h);
// The trace options command, running form or connect-time form; returns its length.
int format_trace_options(char* buf, size_t size, bool connect_form);
