// Sending many lines at the node's pace: lines are handed to the send queue
// only while it is under half full, so that none is ever refused for a full
// queue however slowly the node reads. The caller owns the text and calls
// paced_feed whenever the queue may have room (after each flush).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

inline constexpr std::size_t PACED_NAME_BYTES = 256;

struct paced_send {
    std::string_view rest; // the lines not yet handed over
    int total;             // lines in the whole text
    int handed;            // lines handed to the send queue
    bool active;
    std::array<char, PACED_NAME_BYTES> name; // what is sent, for the progress text
};

// Hands one line (without its line end) to the send queue, which adds the
// CR: the queue grows by line.size() + 1 bytes. False when it refused it.
using paced_hand = bool (*)(void* context, std::string_view line);

enum class paced_step {
    idle,    // nothing is being sent
    waiting, // lines are left; the queue is at or over half full
    done,    // the last line has been handed over (the send is over)
    refused, // the queue refused a line, or one can never fit it: stopped
};

// Starts sending the lines of `text` (text_next_line's lines), shown as `name`.
void paced_start(paced_send& p, std::string_view text, std::string_view name);
// Hands lines while the queue, holding `queued` of `capacity` bytes, is
// under half full and the next line fits.
[[nodiscard]] paced_step paced_feed(paced_send& p, std::size_t queued, std::size_t capacity,
                                    paced_hand hand, void* context);
// Stops handing new lines; what the queue holds still goes out.
void paced_stop(paced_send& p);
// "Sending NAME: 45 of 120 lines" while active; "" otherwise.
std::size_t paced_progress(const paced_send& p, std::span<char> out);
