// Splits the node's byte stream into session text, monitor frames and the port list.
#pragma once

#include <cstdint>

inline constexpr int MON_FRAME_BYTES = 4096; // at most 4095 content bytes and a NUL

extern int32_t in_mon_frame;
extern unsigned char mon_fbuf[MON_FRAME_BYTES];
extern int32_t mon_flen;

// Handles one block of received bytes (len at least 1), exactly as one receive returned it.
void zav_process(const char* data, int len);
// Back to between frames, discarding a partly collected frame.
void stream_split_reset();
