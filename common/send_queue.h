// The bytes waiting to go to the node: a fixed ring of 1 MiB, filled by whole
// pieces and emptied as fast as the socket takes them, so that a node that
// stops reading never blocks the program. Each client owns one queue for its
// connection.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t SEND_QUEUE_BYTES = 1 << 20;

struct send_queue {
    unsigned char ring[SEND_QUEUE_BYTES];
    std::size_t head = 0; // the oldest queued byte
    std::size_t len = 0;  // bytes waiting
};

// Whether `n` more bytes fit in the free room now.
[[nodiscard]] bool send_queue_fits(const send_queue& q, std::size_t n);
// Queues `data` followed by `tail` (the CR of a typed line, or nothing) as one
// piece: all of it when it fits in the free room, else none of it.
[[nodiscard]] bool send_queue_put(send_queue& q, std::string_view data, std::string_view tail = {});
// Bytes waiting.
[[nodiscard]] std::size_t send_queue_length(const send_queue& q);

enum class flush_outcome {
    empty,   // everything queued has been handed to the socket
    blocked, // the socket takes no more now; the rest waits
    failed,  // the socket refused with an error; the queue was emptied
};

// Hands the socket `fd` as much as it takes without waiting. MSG_NOSIGNAL
// keeps a write to a closed connection from raising SIGPIPE; a send cut short
// by a signal goes on. A connection that fails takes nothing more: what waits
// is dropped.
flush_outcome send_queue_flush(send_queue& q, int fd);
// Forgets everything queued (a session's end: nothing of it may reach the next one).
void send_queue_clear(send_queue& q);
