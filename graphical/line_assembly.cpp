// Line assembly for the two panes.
#include "line_assembly.h"

#include "colours.h"
#include "display_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char CR = 0x0d;
constexpr unsigned char ESC = 0x1b;
constexpr unsigned char BEL = 0x07;

// Copies `from` to the end of the held bytes, turning BEL into a space with `bells`.
void hold(partial_line held, std::span<const unsigned char> from, bool bells) {
    // Nothing here checks for room, so the caller must ensure that `held.len` plus `from.size()`
    // is at most PartialLineSize. `held` is passed by value, but its members are references, so
    // the new length reaches the pane's own state.
    unsigned char* dst = held.bytes + held.len;
    std::memcpy(dst, from.data(), from.size());
    if (bells) std::replace(dst, dst + from.size(), BEL, static_cast<unsigned char>(' '));
    held.len += static_cast<int>(from.size());
}

// Keeps a run without CR: pieces that do not fit the buffer are shown as lines.
void keep_tail(partial_line held, std::span<const unsigned char> rest, bool bells,
               const line_sink& sink) {
    // A run of exactly PartialLineSize bytes is still held. 2500 ASCII bytes give two lines of
    // 1000 and leave 500 held.
    while (rest.size() > static_cast<std::size_t>(PartialLineSize)) {
        std::size_t cut = utf8_safe_cut(rest, PartialLineSize);
        emit_line(rest.first(cut), sink);
        rest = rest.subspan(cut);
    }
    hold(held, rest, bells);
}

} // namespace

void emit_line(std::span<const unsigned char> line, const line_sink& sink) {
    int tag = -1;
    if (!line.empty() && line[0] == ESC) {
        // A lone ESC has no code byte, so it gives tag -1 and an empty text.
        tag = line.size() >= 2 ? colour_tag_for_code(line[1]) : -1;
        line = line.subspan(std::min<std::size_t>(2, line.size()));
    }
    sink.line(sink.ctx, line, tag);
}

int assemble_lines(partial_line held, std::span<const unsigned char> data, bool bells,
                   const line_sink& sink) {
    int bell_count = 0;
    if (bells) {
        // `hold` stores spaces while `bells` is set, so a BEL found here was held by a write
        // without it and is counted once.
        bell_count += static_cast<int>(std::count(held.bytes, held.bytes + held.len, BEL));
        std::replace(held.bytes, held.bytes + held.len, BEL, static_cast<unsigned char>(' '));
        bell_count += static_cast<int>(std::count(data.begin(), data.end(), BEL));
    }

    if (held.len > 0) {
        auto cr = std::find(data.begin(), data.end(), CR);
        std::size_t take = static_cast<std::size_t>(cr - data.begin());
        // The CR takes no room: 990 held bytes and 10 new ones before a CR still fit.
        if (static_cast<std::size_t>(held.len) + take <=
            static_cast<std::size_t>(PartialLineSize)) {
            hold(held, data.first(take), bells);
            if (cr == data.end()) return bell_count;
            emit_line(std::span<const unsigned char>(held.bytes, held.len), sink);
            held.len = 0;
            data = data.subspan(take + 1);
        } else {
            // The line would not fit: what is held becomes a line of its own.
            emit_line(std::span<const unsigned char>(held.bytes, held.len), sink);
            // `data` is left whole for the loop below, whose `keep_tail` call relies on nothing
            // being held.
            held.len = 0;
        }
    }

    while (!data.empty()) {
        auto cr = std::find(data.begin(), data.end(), CR);
        if (cr == data.end()) {
            keep_tail(held, data, bells, sink);
            break;
        }
        std::size_t n = static_cast<std::size_t>(cr - data.begin());
        emit_line(data.first(n), sink);
        // Skipping the CR too means that two in a row give an empty line.
        data = data.subspan(n + 1);
    }
    return bell_count;
}
