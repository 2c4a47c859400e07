// Fuzz target: ZAVDorlink's receive split. The input is a sequence of
// receives (see graphical_checks.h); the pieces handed to the two panes must
// be exactly what a byte-at-a-time reading of the framing gives, one call per
// piece of a receive, never empty, and the frame state must carry over.
#include "graphical_checks.h"
#include "stream_split.h"

#include <string>
#include <vector>

namespace {

struct piece {
    bool monitor;
    std::string bytes;
};

struct recorder {
    std::vector<piece> pieces;
    static void to(void* ctx, bool monitor, std::span<const unsigned char> s) {
        GFUZZ_CHECK(!s.empty());
        static_cast<recorder*>(ctx)->pieces.push_back(
            {monitor, std::string(reinterpret_cast<const char*>(s.data()), s.size())});
    }
    static void monitor(void* ctx, std::span<const unsigned char> s) { to(ctx, true, s); }
    static void output(void* ctx, std::span<const unsigned char> s) { to(ctx, false, s); }
};

// The framing read one byte at a time: 0xFF opens a frame outside one, 0xFE
// closes it inside one; both are dropped and end the piece being read. Every
// other byte goes to the pane of the state it is read in.
void model(std::span<const unsigned char> data, int& in_frame, std::vector<piece>& out) {
    bool open = false;
    for (unsigned char c : data) {
        if ((!in_frame && c == 0xFF) || (in_frame && c == 0xFE)) {
            in_frame = !in_frame;
            open = false;
            continue;
        }
        if (!open) out.push_back({in_frame != 0, ""});
        open = true;
        out.back().bytes += static_cast<char>(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    int mon_data = 0;
    int model_state = 0;
    for (;;) {
        std::span<const unsigned char> r = next_receive(p, end);
        if (r.empty()) break;
        recorder got;
        split_received(r, mon_data, split_sink{recorder::monitor, recorder::output, &got});
        std::vector<piece> expect;
        model(r, model_state, expect);
        GFUZZ_CHECK(mon_data == model_state);
        // One call per piece: within a receive the panes alternate.
        GFUZZ_CHECK(got.pieces.size() == expect.size());
        for (size_t i = 0; i < got.pieces.size(); i++) {
            GFUZZ_CHECK(got.pieces[i].monitor == expect[i].monitor);
            GFUZZ_CHECK(got.pieces[i].bytes == expect[i].bytes);
        }
    }
    return 0;
}
