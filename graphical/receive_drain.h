// Takes in what a socket holds, in receives of at most 64 kB that each go
// through the receive split, up to a bound per call so that the window keeps
// answering while a node floods it. Knows nothing of the toolkit.
#pragma once

#include "stream_split.h"

#include <cstddef>

inline constexpr int ReceiveSize = 64 * 1024;
// What the session's drain takes per tick at most, and for how long: large
// enough that a flood costs the toolkit one layout of the newest lines per
// tick rather than one per small receive, short enough that the window
// still answers within a tenth of a second.
inline constexpr std::size_t DrainBytesPerTick = 4 * 1024 * 1024;
inline constexpr int DrainBudgetMs = 100;

enum class drain_outcome {
    drained,      // nothing more is waiting now
    more_waiting, // the bound was reached with data still waiting
    ended,        // the peer closed the connection, or the receive failed
};

struct drain_result {
    drain_outcome outcome;
    std::size_t bytes;   // bytes taken in by this call
    int receives;        // receives that returned data
    std::size_t largest; // the largest of them
};

// Receives from `fd` without waiting, each block split with `mon_data` into
// `sink`, until nothing is waiting, the peer has ended, `max_bytes` have been
// taken (never more: the last receive asks for what is left) or `budget_ms`
// of wall-clock time have passed (checked after every receive, so one
// receive more may follow the deadline's start).
drain_result drain_socket(int fd, int& mon_data, const split_sink& sink, std::size_t max_bytes,
                          int budget_ms);
