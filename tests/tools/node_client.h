// A test's end of a connection to the simulated node: connect on loopback,
// send bytes, and read with bounded waits.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class node_client {
  public:
    // Connects to `port` on 127.0.0.1 (or ::1 with `ipv6`); ok() tells whether it worked.
    explicit node_client(int port, bool ipv6 = false);
    ~node_client();
    node_client(const node_client&) = delete;
    node_client& operator=(const node_client&) = delete;

    bool ok() const { return fd_ >= 0; }
    void send(std::string_view bytes);

    // Everything received so far, and whether the node has closed the connection.
    const std::string& received() const { return received_; }
    bool closed() const { return closed_; }

    // Reads until `done(received())` holds, the node closes, or `limit` passes;
    // returns whether `done` held.
    bool read_until(const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool read_until_contains(std::string_view needle,
                             std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads until the node closes (bounded); returns whether it did.
    bool read_until_closed(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads whatever arrives within `span` (for checking that nothing does).
    void read_for(std::chrono::milliseconds span);
    // One receive call of at most `size` bytes, waiting at most `limit`; "" on none.
    std::string read_block(size_t size, std::chrono::milliseconds limit = std::chrono::seconds(10));

    void clear() { received_.clear(); }

  private:
    bool read_some(std::chrono::milliseconds limit);
    int fd_ = -1;
    bool closed_ = false;
    std::string received_;
};
