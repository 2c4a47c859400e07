// The receive split: a byte search for the framing bytes, one call per piece.
#include "stream_split.h"

#include <cstring>

namespace {

// Both values are single bytes, so a marker is never cut in two at the edge of a receive. Only the
// state in mon_data has to be carried from one call to the next.
constexpr unsigned char FrameStart = 0xff;
constexpr unsigned char FrameEnd = 0xfe;

// Returns a pointer into s, so the callers get an index by subtracting data.data(). The empty
// check keeps a possibly null data pointer away from memchr.
const unsigned char* find(std::span<const unsigned char> s, unsigned char b) {
    if (s.empty()) return nullptr;
    return static_cast<const unsigned char*>(std::memchr(s.data(), b, s.size()));
}

void hand(void (*to)(void*, std::span<const unsigned char>), void* ctx,
          std::span<const unsigned char> piece) {
    if (!piece.empty()) to(ctx, piece);
}

} // namespace

void split_received(std::span<const unsigned char> data, int& mon_data, const split_sink& sink) {
    if (data.empty()) return;
    if (mon_data) {
        const unsigned char* end = find(data, FrameEnd);
        if (!end) {
            hand(sink.monitor, sink.ctx, data);
            return;
        }
        mon_data = 0;
        std::size_t n = static_cast<std::size_t>(end - data.data());
        hand(sink.monitor, sink.ctx, data.first(n));
        data = data.subspan(n + 1);
    }
    // Outside a frame here. With mon_data 0, the bytes a b FF c d FE e give output "ab", monitor
    // "cd", output "e". A stray 0xFE is passed on as output.
    while (!data.empty()) {
        const unsigned char* start = find(data, FrameStart);
        if (!start) {
            hand(sink.output, sink.ctx, data);
            return;
        }
        std::size_t n = static_cast<std::size_t>(start - data.data());
        hand(sink.output, sink.ctx, data.first(n));
        data = data.subspan(n + 1);
        // Set before the search: if the block stops inside the frame, the return below leaves 1
        // for the next receive.
        mon_data = 1;
        const unsigned char* end = find(data, FrameEnd);
        if (!end) {
            hand(sink.monitor, sink.ctx, data);
            return;
        }
        mon_data = 0;
        std::size_t m = static_cast<std::size_t>(end - data.data());
        hand(sink.monitor, sink.ctx, data.first(m));
        data = data.subspan(m + 1);
    }
}
