// The pacing of a long send through the send queue.
#include "paced_send.h"

#include "text_file.h"

#include <cstdio>

// Sends a long text in portions: starting it sets a cursor over the caller's text, and each feed
// moves that cursor past the lines the queue accepted. The text is viewed, not copied, so it must
// outlive the send. A text without lines never becomes active, and feeding it reports idle.
void paced_start(paced_send& p, std::string_view text, std::string_view name) {
    p.rest = text;
    p.total = text_line_count(text);
    p.handed = 0;
    p.active = p.total > 0;
    const std::size_t n = name.size() < p.name.size() - 1 ? name.size() : p.name.size() - 1;
    name.copy(p.name.data(), n);
    p.name[n] = '\0';
}

paced_step paced_feed(paced_send& p, std::size_t queued, std::size_t capacity, paced_hand hand,
                      void* context) {
    if (!p.active) return paced_step::idle;
    // `queued` is a local tally, raised by each line handed. With capacity 1000 and 400 queued,
    // two lines of 79 bytes bring it to 480 and then 560, which ends the loop.
    while (queued < capacity / 2) {
        std::string_view rest = p.rest, line;
        if (!text_next_line(rest, line)) break;
        const std::size_t need = line.size() + 1;
        if (queued + need > capacity) {
            // Only a line over half the queue gets here; it waits for the
            // queue to empty, and one that an empty queue cannot hold stops.
            if (queued > 0) return paced_step::waiting;
            p.active = false;
            return paced_step::refused;
        }
        if (!hand(context, line)) {
            p.active = false;
            return paced_step::refused;
        }
        // The cursor moves only after the line was accepted, so a line that has to wait is read
        // again by the next call.
        p.rest = rest;
        queued += need;
        ++p.handed;
    }
    if (p.rest.empty()) {
        p.active = false;
        return paced_step::done;
    }
    return paced_step::waiting;
}

void paced_stop(paced_send& p) {
    p.active = false;
    p.rest = {};
}

std::size_t paced_progress(const paced_send& p, std::span<char> out) {
    if (out.empty()) return 0;
    out[0] = '\0';
    if (!p.active) return 0;
    const int n = std::snprintf(out.data(), out.size(), "Sending %s: %d of %d lines", p.name.data(),
                                p.handed, p.total);
    // snprintf returns the length it wanted, so a cut text is reported as out.size() - 1.
    return n < 0                                      ? 0
           : static_cast<std::size_t>(n) < out.size() ? static_cast<std::size_t>(n)
                                                      : out.size() - 1;
}
