// Splits what the node sends into session text and monitor frame content.
#pragma once

#include <span>

// Receives the pieces of one receive, each in one call, in stream order.
struct split_sink {
    void (*monitor)(void* ctx, std::span<const unsigned char> piece);
    void (*output)(void* ctx, std::span<const unsigned char> piece);
    void* ctx;
};

// Splits one received block. A monitor frame runs from 0xFF to the next 0xFE
// (both dropped; a second 0xFF is content) and may span receives: `mon_data`
// says whether the block starts inside one and is left saying whether it ends
// inside one. Empty pieces are not handed on.
void split_received(std::span<const unsigned char> data, int& mon_data, const split_sink& sink);
