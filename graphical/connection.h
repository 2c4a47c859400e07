// The connection to the node: connect and login, the send queue, the poll
// timer and its drain of the socket into the two panes, and the two-step
// disconnect.
#pragma once

#include "send_queue.h"

#include <gtk/gtk.h>
#include <string_view>

extern int sock;          // the session socket, -1 when none is open
extern int Connected;     // logged in: the poll reads and typed lines are sent
extern int SocketActive;  // the socket still has to be closed
extern int Disconnecting; // the first Disconnect step has shut the socket down
extern int MonData;       // the bytes being received belong to a monitor frame
extern char Title[256];   // the window title set last
extern const char VersionString[];
extern const char DisMsg[];
extern const char QueueFullMsg[]; // the box shown when a line does not fit the send queue
extern send_queue SendQueue;      // the bytes waiting for the node

// Sets the window title (and `Title`) from a printf format, shown as valid UTF-8.
void SetTitle(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Connects to `host` and `port` (the current host's fields) and logs in with
// the current host's user name and password, taken when the connect starts.
// The connect does not block: the main loop runs while it waits, and it ends
// within 5 seconds. A connect that waits is given up for the new one. Returns
// 1 when connected or under way, 0 after reporting a failure in a message box.
int TCPConnect(const char* host, const char* port);
// Gives up the connect under way, if any, without a word.
void CancelConnect();
// Whether a connect is under way.
[[nodiscard]] bool ConnectPending();
// The user name that the session logged in with ("" when none).
[[nodiscard]] const char* SessionUserName();
// Logs in on a new connection and shows the connected state.
void Telnet_Connected(int socket, int unused);
// Queues `len` bytes for the open socket as one piece and hands the socket
// what it takes now. Returns 0, or -1 when they did not fit the send queue
// (the user has then been told in a message box).
int SendMsg(const char* data, int len);
// The same for a line and its CR (`tail`), queued whole or refused whole.
// Without an open socket nothing is queued and the result is true.
[[nodiscard]] bool QueueLine(std::string_view line, std::string_view tail);
// Hands the socket what it takes of the send queue without waiting, and
// watches it for room while bytes are left.
void FlushSendQueue();
// Sends the running form of the trace options command while a socket is open.
void SendTraceOptions();
// Every 200 ms: sends what waits, takes in what has arrived, notices an
// exceptional condition.
gboolean PollTimer(gpointer data);
// Takes in what the socket holds, in receives of at most 512 bytes split into
// the two panes, up to a bound per tick; while more waits, the next tick
// follows at once. Ends the session when the node has closed.
void ProcessReceivedData();
// The menu's Disconnect: the first call shuts the socket down, a second one
// before the node's end has been read closes it at once. While a connect
// waits, it gives that up and ends as a session does.
void Disconnect();

// Back to the state at start: no socket (an open one is closed), no connect
// under way, nothing queued, not connected, outside a monitor frame.
void connection_reset();
