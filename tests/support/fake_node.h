// A node under the test's exact control: a loopback listener that accepts one
// client at a time, keeps every byte the client sends, and sends what the test
// tells it to, when it tells it to.
#pragma once

#include "xvfb.h"

#include <string>
#include <string_view>

class fake_node {
  public:
    // Listens on `address` (127.0.0.1, or another of 127.0.0.0/8), port chosen
    // by the system. A receive_buffer above zero is set as SO_RCVBUF before
    // listen, so that the accepted socket offers a small window from the start
    // (a node that reads slowly or not at all).
    explicit fake_node(int receive_buffer = 0, const char* address = "127.0.0.1");
    ~fake_node();
    fake_node(const fake_node&) = delete;
    fake_node& operator=(const fake_node&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }

    bool accept_client(std::chrono::milliseconds limit = 20s);
    // Reads what has arrived without waiting, then everything received so far.
    const std::string& received();
    bool wait_received(std::string_view needle, std::chrono::milliseconds limit = 10s);
    bool wait_received_size(std::size_t n, std::chrono::milliseconds limit = 10s);
    void clear_received() { received_.clear(); }
    bool send(std::string_view bytes);
    // Whether the client has closed its end (bounded wait).
    bool wait_client_closed(std::chrono::milliseconds limit = 10s);
    void close_client();
    // The client's local TCP port, as /proc/net/tcp shows its socket.
    int client_port() const { return client_port_; }
    // Bytes sent to the client that it has not acknowledged yet, -1 without a client.
    int unacknowledged() const;
    // Bytes waiting in the client's receive queue (from /proc/net/tcp), -1 if unknown.
    int client_receive_queue() const;

  private:
    int listen_fd_ = -1;
    int client_ = -1;
    int port_ = 0;
    int client_port_ = 0;
    bool client_closed_ = false;
    std::string received_;
};
