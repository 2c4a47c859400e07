// The bytes waiting to go to the node: a fixed ring of 1 MiB that the main
// loop empties as the socket takes them, so that a node that stops reading
// never blocks the window. Knows nothing of the toolkit.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t SendQueueSize = 1048576;

// Queues `data` followed by `tail` (the CR of a typed line, or nothing) as one
// piece: all of it when it fits in the free room, else none of it.
[[nodiscard]] bool send_queue_put(std::string_view data, std::string_view tail = {});
// Bytes waiting.
std::size_t send_queue_length();

enum class flush_outcome {
    empty,   // everything queued has been handed to the socket
    blocked, // the socket takes no more now; the rest waits
    failed,  // the socket refused with an error; the queue was emptied
};

// Hands the socket `fd` as much as it takes without waiting, never raising SIGPIPE.
flush_outcome send_queue_flush(int fd);
// Forgets everything queued (a session's end: nothing of it may reach the next one).
void send_queue_clear();
