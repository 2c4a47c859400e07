// Connection handling: blocking connect, login, polling and the session's end.
#include "connection.h"

#include "auto_reconnect.h"
#include "display_text.h"
#include "menubar.h"
#include "node_messages.h"
#include "panes.h"
#include "settings.h"
#include "stream_split.h"
#include "window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int sock = -1;
int Connected;
int SocketActive;
int Disconnecting;
int MonData;
char Title[256];
const char VersionString[] = "1.0.0.32";
const char DisMsg[] = "*** Disconnected\r";

namespace {

constexpr int ReceiveSize = 512;

void set_title(const char* format, const char* host = nullptr) {
    char raw[sizeof Title];
    std::snprintf(raw, sizeof raw, format, VersionString, host);
    display_copy(raw, Title);
    if (window) gtk_window_set_title(GTK_WINDOW(window), Title);
}

void message_box(const char* message, const char* box_title) {
    GtkWidget* box = gtk_message_dialog_new(window ? GTK_WINDOW(window) : nullptr,
                                            GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                            GTK_BUTTONS_OK, "%s", message);
    gtk_window_set_title(GTK_WINDOW(box), box_title);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

void close_socket() {
    if (sock != -1) {
        close(sock);
        sock = -1;
    }
}

// The steps every end of a session shares, after its own title format.
void session_end(const char* title_format) {
    set_title(title_format);
    DisableDisconnectMenu();
    EnableConnectMenu();
    // A line the node had not ended yet shows as a line of its own, as a CR
    // would show it, rather than being glued to what the next session sends.
    if (MonSaveLen > 0) WritetoMonWindow("\r", 1);
    if (SaveLen > 0) WritetoOutputWindow("\r", 1);
    WritetoOutputWindow(DisMsg, static_cast<int>(std::strlen(DisMsg)));
    SocketActive = 0;
    Connected = 0;
    MonData = 0;
    // A session the user did not end may be followed by a reconnect try.
    ReconnectSessionEnded(Disconnecting != 0);
}

void to_monitor(void*, std::span<const unsigned char> piece) {
    WritetoMonWindow(reinterpret_cast<const char*>(piece.data()), static_cast<int>(piece.size()));
}

void to_output(void*, std::span<const unsigned char> piece) {
    ReconnectNoteText(reinterpret_cast<const char*>(piece.data()), static_cast<int>(piece.size()));
    WritetoOutputWindow(reinterpret_cast<const char*>(piece.data()),
                        static_cast<int>(piece.size()));
}

} // namespace

int TCPConnect(const char* host, const char* port) {
    Disconnecting = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, port, &hints, &result) != 0 || !result) {
        if (result) freeaddrinfo(result);
        if (ReconnectTryFailed("Resolve HostName Failed")) return 0;
        message_box("Resolve HostName Failed", "Dorlink");
        set_title("Dorlink Version %s - Disconnected");
        return 0;
    }
    sock = socket(result->ai_family, result->ai_socktype | SOCK_CLOEXEC, result->ai_protocol);
    bool ok = sock != -1 && connect(sock, result->ai_addr, result->ai_addrlen) == 0;
    freeaddrinfo(result);
    if (!ok) {
        close_socket();
        if (ReconnectTryFailed("Connect Failed")) return 0;
        message_box("Connect Failed", "ZAVDorlink");
        return 0;
    }
    Telnet_Connected(sock, 0);
    return 1;
}

void Telnet_Connected(int, int) {
    SocketActive = 1;
    Connected = 1;
    char login[LoginLineSize];
    SendMsg(login, format_login_line(login, UserName[CurrentHost], Password[CurrentHost]));
    SendTraceOptions();
    set_title("Dorlink Version %s - Connected to %s", Host[CurrentHost]);
    DisableConnectMenu();
    EnableDisconnectMenu();
    ReconnectConnected();
}

int SendMsg(const char* data, int len) {
    if (sock != -1 && len > 0) {
        ssize_t ignored = send(sock, data, static_cast<size_t>(len), MSG_NOSIGNAL);
        (void)ignored;
    }
    return 0;
}

void SendTraceOptions() {
    if (sock == -1) return;
    char command[TraceOptionsSize];
    int len = format_trace_options(command, PortMask, mtxparam, MCOM, MonNODES, MONColour, muionly);
    SendMsg(command, len);
}

gboolean PollTimer(gpointer) {
    if (!Connected || sock == -1) return TRUE;
    pollfd p{sock, POLLIN | POLLPRI, 0};
    if (poll(&p, 1, 0) <= 0) return TRUE;
    // Readable as select reports it: data, the end of the stream, or an error.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) ProcessReceivedData();
    if (p.revents & POLLPRI) {
        // After a receive that ended the session there is nothing left to do.
        if (SocketActive) {
            close_socket();
            session_end("ZAVDorlink Version %s - Disconnected");
            Disconnecting = 0;
        }
    }
    return TRUE;
}

void ProcessReceivedData() {
    if (sock == -1) return;
    static unsigned char buf[ReceiveSize];
    ssize_t n = recv(sock, buf, sizeof buf, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        if (!Disconnecting) {
            shutdown(sock, SHUT_RDWR);
            close_socket();
        } else if (SocketActive) {
            close_socket();
        }
        session_end("ZAVDorlink Version %s - Disconnected");
        return;
    }
    split_received(std::span<const unsigned char>(buf, static_cast<std::size_t>(n)), MonData,
                   split_sink{to_monitor, to_output, nullptr});
}

void Disconnect() {
    // Disconnect also ends a wait for the next reconnect try.
    ReconnectStop();
    if (!Disconnecting) {
        if (sock != -1) shutdown(sock, SHUT_RDWR);
        Disconnecting = 1;
        return;
    }
    if (SocketActive) close_socket();
    session_end("Dorlink Version %s - Disconnected");
    Disconnecting = 0;
}

void connection_reset() {
    close_socket();
    Connected = 0;
    SocketActive = 0;
    Disconnecting = 0;
    MonData = 0;
    Title[0] = '\0';
}
