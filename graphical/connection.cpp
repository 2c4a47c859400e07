// Connection handling: connect and login, the send queue, the drain of what
// arrives, and the session's end.
#include "connection.h"

#include "display_text.h"
#include "node_commands.h"
#include "panes.h"
#include "receive_drain.h"
#include "session_events.h"
#include "settings.h"
#include "stream_split.h"
#include "title_notice.h"
#include "widgets.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <glib-unix.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int sock = -1;
int Connected;
int SocketActive;
int Disconnecting;
int MonData;
char Title[256];
send_queue SendQueue;
const char VersionString[] = "1.0.0.32";
const char DisMsg[] = "*** Disconnected\r";

namespace {

constexpr int ConnectLimitMs = 5000;

// The host a socket was opened for, taken whole when its connect starts: the
// login and the title follow it, whatever is chosen in the menus meanwhile.
struct bound_host {
    char host[HostSize];
    char user[UserNameSize];
    char password[PasswordSize];
};

// At most `max` bytes of a NUL-terminated field.
std::string_view field(const char* text, std::size_t max) {
    return {text, strnlen(text, max)};
}

// This module's own state; own = {} puts it back as at start, once its
// sockets are closed, its sources removed and its box destroyed.
struct own_state {
    // The connect under way (its socket is not yet `sock`), its host and its
    // two watches.
    int PendingSock = -1;
    bound_host PendingHost{};
    bound_host SessionHost{}; // the host the open session logged in to
    guint ConnectWatch = 0;
    guint ConnectTimer = 0;
    // The socket-writable watch while queued bytes wait, and the drain that
    // runs again at once while a flood keeps coming.
    guint WritableWatch = 0;
    guint DrainAgain = 0;
    GtkWidget* QueueFullBox = nullptr; // the open "send queue full" box
};
own_state own;

void remove_source(guint& id) {
    if (id) g_source_remove(id);
    id = 0;
}

void close_socket() {
    remove_source(own.WritableWatch);
    remove_source(own.DrainAgain);
    if (sock != -1) {
        close(sock);
        sock = -1;
    }
}

// The steps every end of a session shares; `product` begins its title.
void session_end(const char* product) {
    // A line the node had not ended yet shows as a line of its own, as a CR
    // would show it, rather than being glued to what the next session sends.
    if (MonSaveLen > 0) WritetoMonWindow("\r", 1);
    if (SaveLen > 0) WritetoOutputWindow("\r", 1);
    WritetoOutputWindow(DisMsg, static_cast<int>(std::strlen(DisMsg)));
    SocketActive = 0;
    Connected = 0;
    MonData = 0;
    // What the node did not take belongs to this session only.
    send_queue_clear(SendQueue);
    session_report_change({session_change::ended, product, Disconnecting != 0});
}

void to_monitor(void*, std::span<const unsigned char> piece) {
    WritetoMonWindow(reinterpret_cast<const char*>(piece.data()), static_cast<int>(piece.size()),
                     true);
}

void to_output(void*, std::span<const unsigned char> piece) {
    session_report_change(
        {session_change::node_text,
         std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()), false});
    WritetoOutputWindow(reinterpret_cast<const char*>(piece.data()), static_cast<int>(piece.size()),
                        true);
}

gboolean socket_writable(gint, GIOCondition, gpointer) {
    own.WritableWatch = 0;
    FlushSendQueue();
    return FALSE;
}

gboolean drain_again(gpointer) {
    own.DrainAgain = 0;
    if (Connected && sock != -1) ProcessReceivedData();
    return FALSE;
}

// Notices a dead link that said nothing: first probe after 60 s of silence,
// then every 10 s, the connection given up after 6 unanswered probes.
void set_keepalive(int fd) {
    int on = 1, idle = 60, interval = 10, count = 6;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

void bind_host(bound_host& b, const char* host) {
    std::snprintf(b.host, sizeof b.host, "%s", host);
    const bool known = CurrentHost >= 0 && CurrentHost < HostCount;
    std::snprintf(b.user, sizeof b.user, "%s", known ? UserName[CurrentHost] : "");
    std::snprintf(b.password, sizeof b.password, "%s", known ? Password[CurrentHost] : "");
}

// Ends the wait's hold on Disconnect: the entry goes back to how it was.
void release_disconnect() {
    session_report_change({session_change::connect_given_up, {}, false});
}

void connect_done(bool ok) {
    remove_source(own.ConnectWatch);
    remove_source(own.ConnectTimer);
    int fd = own.PendingSock;
    own.PendingSock = -1;
    if (!ok) {
        if (fd != -1) close(fd);
        release_disconnect();
        session_report_change({session_change::connect_failed, "Connect Failed", false});
        return;
    }
    sock = fd;
    own.SessionHost = own.PendingHost;
    Telnet_Connected(sock, 0);
}

gboolean connect_ready(gint fd, GIOCondition, gpointer) {
    int error = 0;
    socklen_t len = sizeof error;
    bool ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    own.ConnectWatch = 0; // ended by returning FALSE
    connect_done(ok);
    return FALSE;
}

gboolean connect_timed_out(gpointer) {
    own.ConnectTimer = 0;
    connect_done(false);
    return FALSE;
}

void queue_full() {
    // One box at a time: further refusals while it is open add nothing to it.
    if (own.QueueFullBox) return;
    own.QueueFullBox = gtk_message_dialog_new(window ? GTK_WINDOW(window) : nullptr,
                                              GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                              GTK_BUTTONS_OK, "%s", QueueFullMsg);
    gtk_window_set_title(GTK_WINDOW(own.QueueFullBox), "ZAVDorlink");
    g_signal_connect(own.QueueFullBox, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(own.QueueFullBox, "destroy", G_CALLBACK(gtk_widget_destroyed),
                     &own.QueueFullBox);
    gtk_widget_show_all(own.QueueFullBox);
}

} // namespace

const char QueueFullMsg[] = "Send queue full: line not sent.";

void SetTitle(const char* format, ...) {
    char raw[sizeof Title];
    va_list args;
    va_start(args, format);
    std::vsnprintf(raw, sizeof raw, format, args);
    va_end(args);
    display_copy(raw, Title);
    TitleBase(Title);
}

int TCPConnect(const char* host, const char* port) {
    // One attempt at a time: a new choice replaces the one that waits.
    CancelConnect();
    Disconnecting = 0;
    // The login goes to the host this socket is opened for, and to no other.
    bind_host(own.PendingHost, host);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, port, &hints, &result) != 0 || !result) {
        if (result) freeaddrinfo(result);
        session_report_change({session_change::lookup_failed, "Resolve HostName Failed", false});
        return 0;
    }
    int fd = socket(result->ai_family, result->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                    result->ai_protocol);
    int r = -1;
    if (fd != -1) {
        set_keepalive(fd);
        r = connect(fd, result->ai_addr, result->ai_addrlen);
    }
    freeaddrinfo(result);
    own.PendingSock = fd;
    if (r == 0) {
        connect_done(true);
        return 1;
    }
    if (fd == -1 || errno != EINPROGRESS) {
        connect_done(false);
        return 0;
    }
    // The main loop goes on while the connect waits: the window is drawn and
    // answers, and the attempt ends within 5 seconds either way. Disconnect
    // is at hand to end it sooner.
    session_report_change({session_change::connect_waiting, {}, false});
    own.ConnectWatch = g_unix_fd_add(fd, G_IO_OUT, connect_ready, nullptr);
    own.ConnectTimer = g_timeout_add(ConnectLimitMs, connect_timed_out, nullptr);
    return 1;
}

void CancelConnect() {
    remove_source(own.ConnectWatch);
    remove_source(own.ConnectTimer);
    if (own.PendingSock != -1) close(own.PendingSock);
    own.PendingSock = -1;
    release_disconnect();
}

bool ConnectPending() {
    return own.PendingSock != -1;
}

const char* SessionUserName() {
    return own.SessionHost.user;
}

void Telnet_Connected(int, int) {
    SocketActive = 1;
    Connected = 1;
    send_queue_clear(SendQueue);
    // Each field goes out cut to 79 bytes, as the settings hold it.
    char login[LOGIN_LINE_BYTES];
    SendMsg(login, login_line(login, sizeof login, field(own.SessionHost.user, UserNameSize - 1),
                              field(own.SessionHost.password, PasswordSize - 1)));
    SendTraceOptions();
    session_report_change({session_change::connected, own.SessionHost.host, false});
}

int SendMsg(const char* data, int len) {
    if (sock == -1 || len <= 0) return 0;
    return QueueLine(std::string_view(data, static_cast<std::size_t>(len)), {}) ? 0 : -1;
}

bool QueueLine(std::string_view line, std::string_view tail) {
    if (sock == -1) return true;
    if (!send_queue_put(SendQueue, line, tail)) {
        queue_full();
        return false;
    }
    FlushSendQueue();
    return true;
}

void FlushSendQueue() {
    if (sock == -1) {
        send_queue_clear(SendQueue);
        return;
    }
    // A failed send is ignored as before: the receive side notices the end.
    if (send_queue_flush(SendQueue, sock) == flush_outcome::blocked && !own.WritableWatch)
        own.WritableWatch = g_unix_fd_add(sock, G_IO_OUT, socket_writable, nullptr);
}

void SendTraceOptions() {
    if (sock == -1) return;
    char command[TRACE_OPTIONS_BYTES];
    const trace_values v{PortMask, mtxparam, MCOM, MonNODES, MONColour, muionly};
    SendMsg(command, trace_options_command(command, sizeof command, v, false));
}

gboolean PollTimer(gpointer) {
    if (!Connected || sock == -1) return TRUE;
    if (send_queue_length(SendQueue) > 0) FlushSendQueue();
    pollfd p{sock, POLLIN | POLLPRI, 0};
    if (poll(&p, 1, 0) <= 0) return TRUE;
    // Readable as select reports it: data, the end of the stream, or an error.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) ProcessReceivedData();
    if (p.revents & POLLPRI) {
        // After a receive that ended the session there is nothing left to do.
        if (SocketActive) {
            close_socket();
            session_end("ZAVDorlink");
            Disconnecting = 0;
        }
    }
    return TRUE;
}

void ProcessReceivedData() {
    if (sock == -1) return;
    HoldScrolling();
    drain_result r = drain_socket(sock, MonData, split_sink{to_monitor, to_output, nullptr},
                                  DrainBytesPerTick, DrainBudgetMs);
    ScrollHeldPanes();
    if (r.outcome == drain_outcome::more_waiting) {
        // A flood: the next tick comes at once, after the window has drawn
        // and handled its input, rather than 200 ms later.
        if (!own.DrainAgain) own.DrainAgain = g_idle_add(drain_again, nullptr);
        return;
    }
    if (r.outcome == drain_outcome::drained) return;
    if (!Disconnecting) {
        shutdown(sock, SHUT_RDWR);
        close_socket();
    } else if (SocketActive) {
        close_socket();
    }
    session_end("ZAVDorlink");
}

void Disconnect() {
    // Disconnect also ends a wait for the next reconnect try, and a try's
    // connect.
    session_report_change({session_change::disconnect_asked, {}, false});
    if (own.PendingSock != -1) {
        // The user's own connect, given up before the node has seen a byte:
        // it ends as a session ended at once does.
        CancelConnect();
        Disconnecting = 1;
        session_end("Dorlink");
        Disconnecting = 0;
        return;
    }
    if (!Disconnecting) {
        if (sock != -1) shutdown(sock, SHUT_RDWR);
        Disconnecting = 1;
        return;
    }
    if (SocketActive) close_socket();
    session_end("Dorlink");
    Disconnecting = 0;
}

void connection_reset() {
    CancelConnect();
    close_socket();
    if (own.QueueFullBox) gtk_widget_destroy(own.QueueFullBox);
    own = {};
    send_queue_clear(SendQueue);
    Connected = SocketActive = Disconnecting = MonData = 0;
    Title[0] = '\0';
}
