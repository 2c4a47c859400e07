// The connection to the node: connect and login, the poll timer, the receive
// split into the two panes, and the two-step disconnect.
#pragma once

#include <gtk/gtk.h>

extern int sock;          // the session socket, -1 when none is open
extern int Connected;     // logged in: the poll reads and typed lines are sent
extern int SocketActive;  // the socket still has to be closed
extern int Disconnecting; // the first Disconnect step has shut the socket down
extern int MonData;       // the bytes being received belong to a monitor frame
extern char Title[256];   // the window title set last
extern const char VersionString[];
extern const char DisMsg[];

// Connects to `host` and `port` (the current host's fields) and logs in.
// Returns 1 when connected, 0 after reporting a failure in a message box.
int TCPConnect(const char* host, const char* port);
// Logs in on a new connection and shows the connected state.
void Telnet_Connected(int socket, int unused);
// One send of `len` bytes on the open socket, never raising SIGPIPE; the result is not looked at.
int SendMsg(const char* data, int len);
// Sends the running form of the trace options command while a socket is open.
void SendTraceOptions();
// Every 200 ms: reads what has arrived, notices an exceptional condition.
gboolean PollTimer(gpointer data);
// One receive of at most 512 bytes, split into the two panes.
void ProcessReceivedData();
// The menu's Disconnect: the first call shuts the socket down, a second one
// before the node's end has been read closes it at once.
void Disconnect();

// Back to the state at start: no socket (an open one is closed), not connected,
// outside a monitor frame, no title set.
void connection_reset();
