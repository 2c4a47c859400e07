// The fake node: one listener on loopback, bounded waits, nothing else.
#include "fake_node.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Plays the server end of a TCP connection: the constructor opens the listener, accept_client
// takes a client, and send and received then move bytes over client_. No thread reads in the
// background, so bytes reach received_ only when received() runs, directly or inside one of the
// waits. The two stored port numbers later identify the client's socket in the kernel's table.
fake_node::fake_node(int receive_buffer, const char* address) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return;
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (receive_buffer > 0)
        setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    // Leaving early keeps port_ at 0, so ok() is false, while the destructor still closes the
    // descriptor.
    if (inet_pton(AF_INET, address, &a.sin_addr) != 1 ||
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listen_fd_, 4) != 0)
        return;
    // Port 0 let the system choose, so the real number has to be asked for after the bind.
    socklen_t len = sizeof a;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

fake_node::~fake_node() {
    close_client();
    if (listen_fd_ >= 0) close(listen_fd_);
}

bool fake_node::accept_client(std::chrono::milliseconds limit) {
    // The previous client is dropped even if no new one arrives in time, but its received bytes
    // are cleared only after a successful wait.
    close_client();
    bool ok = wait_until(
        [&] {
            pollfd p{listen_fd_, POLLIN, 0};
            return poll(&p, 1, 0) > 0;
        },
        limit);
    if (!ok) return false;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    client_ = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    client_port_ = ntohs(peer.sin_port);
    client_closed_ = false;
    received_.clear();
    return client_ >= 0;
}

// Polls with a zero timeout before each read so that it never blocks; 10000 waiting bytes need at
// least three rounds of 4096.
const std::string& fake_node::received() {
    while (client_ >= 0 && !client_closed_) {
        pollfd p{client_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        char buf[4096];
        ssize_t n = recv(client_, buf, sizeof buf, 0);
        // Zero means the client ended the stream and a negative result is an error; both count as
        // closed and stop further reading.
        if (n <= 0) {
            client_closed_ = true;
            break;
        }
        received_.append(buf, static_cast<std::size_t>(n));
    }
    return received_;
}

bool fake_node::wait_received(std::string_view needle, std::chrono::milliseconds limit) {
    return wait_until([&] { return received().find(needle) != std::string::npos; }, limit);
}

bool fake_node::wait_received_size(std::size_t n, std::chrono::milliseconds limit) {
    return wait_until([&] { return received().size() >= n; }, limit);
}

// MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that would
// end the test program.
bool fake_node::send(std::string_view bytes) {
    if (client_ < 0) return false;
    return ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

bool fake_node::wait_client_closed(std::chrono::milliseconds limit) {
    return wait_until(
        [&] {
            // The end of the stream shows only after the bytes before it are read, so this drains
            // them into received_.
            received();
            return client_closed_;
        },
        limit);
}

void fake_node::close_client() {
    if (client_ >= 0) close(client_);
    client_ = -1;
}

int fake_node::unacknowledged() const {
    int n = -1;
    if (client_ >= 0 && ioctl(client_, SIOCOUTQ, &n) != 0) n = -1;
    return n;
}

int fake_node::client_receive_queue() const {
    // Lines: "sl local_address rem_address st tx_queue:rx_queue ..." in hexadecimal.
    std::ifstream f("/proc/net/tcp");
    std::string line;
    std::getline(f, line);
    while (std::getline(f, line)) {
        unsigned local_ip, local_port, rem_ip, rem_port, state, tx, rx;
        if (std::sscanf(line.c_str(), "%*d: %x:%x %x:%x %x %x:%x", &local_ip, &local_port, &rem_ip,
                        &rem_port, &state, &tx, &rx) != 7)
            continue;
        // Both ends are on this machine and the node's own socket lists the same ports swapped, so
        // both are compared. The table prints them in hexadecimal: port 8080 appears as 1F90.
        if (static_cast<int>(local_port) == client_port_ && static_cast<int>(rem_port) == port_)
            return static_cast<int>(rx);
    }
    return -1;
}
