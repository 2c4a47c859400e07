// A deterministic byte stream like the one a busy node sends.
#include "mixed_stream.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;

// xorshift64*: small, fast and the same on every machine.
struct rng {
    // Must never be 0: the shifts and XORs in next() map 0 to 0, so every later draw would be 0 as
    // well. From any other value they cannot reach 0.
    uint64_t s;
    uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        // The product is only the returned value; the state keeps the unmultiplied s.
        return s * 0x2545F4914F6CDD1DULL;
    }
    // 0 to n-1.
    unsigned below(unsigned n) { return static_cast<unsigned>((next() >> 33) % n); }
};

constexpr std::array<std::string_view, 32> words = {
    "the",  "node", "BBS",     "mail",    "for",     "ALL",     "@WW",    "connected",
    "to",   "port", "link",    "down",    "up",      "SYSOP",   "QTH",    "Locator",
    "IO91", "JO01", "weather", "report",  "14:05",   "73",      "de",     "beacon",
    "digi", "via",  "keeps",   "packets", "flowing", "retries", "frames", "busy"};

// frame() passes data() of these entries to a %s, which works because each views a whole string
// literal and so ends in NUL. A substring view here would print past its end.
constexpr std::array<std::string_view, 12> calls = {"Q8ABC",  "Q4XYZ-1",  "Q0DEF-7",  "QB7XYZ",
                                                    "QA3QRS", "QL1ABC-2", "Q5KLM-9",  "QN4TUV",
                                                    "QI7WXY", "Q0RST-3",  "QE0ZZZ-5", "QH2NOD"};

// Colour codes the node puts in front of monitor lines and into session text.
constexpr std::array<unsigned char, 6> frame_colours = {0x11, 0x5B, 0x1E, 0x5D, 0x0C, 0x51};
constexpr std::array<unsigned char, 7> text_colours = {0x05, 0x0B, 0x14, 0x23, 0x3C, 0x46, 0x5A};

struct writer {
    std::vector<unsigned char>& out;
    rng& r;

    void put(unsigned char c) { out.push_back(c); }
    void put(std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
    void word() { put(words[r.below(words.size())]); }

    // Words and blanks up to about `len` characters.
    void text(size_t len) {
        const size_t start = out.size();
        while (out.size() - start < len) {
            // Compares with the start of this call, so the text never opens with a blank, even in
            // the middle of a line.
            if (out.size() > start) put(' ');
            if (r.below(6) == 0)
                put(calls[r.below(calls.size())]);
            else
                word();
        }
        // The loop overshoots by part of a word, so the cut makes the length exactly len: for len
        // 5, "node mail" becomes "node ".
        out.resize(start + len);
    }

    void session_line(mixed_stream_stats& st) {
        const size_t start = out.size();
        if (r.below(4) == 0) {
            put(ESC);
            put(text_colours[r.below(text_colours.size())]);
        }
        // Counts text characters only, 10 to 79; colour codes and the line end come on top.
        const size_t len = 10 + r.below(70);
        if (r.below(8) == 0) {
            // The halves add up to len when it is odd too: 15 gives 7 and 8.
            text(len / 2);
            put(ESC);
            put(text_colours[r.below(text_colours.size())]);
            text(len - len / 2);
        } else {
            text(len);
        }
        put(CR);
        if (r.below(10) < 3) put(LF);
        st.session_lines++;
        st.session_bytes += out.size() - start;
    }

    void frame(mixed_stream_stats& st) {
        const size_t start = out.size();
        const size_t total = 40 + r.below(261); // 0xFF and 0xFE included
        const bool nodes = r.below(50) == 0;
        // The longest header is 60 characters (two calls of 8, a Len of three digits), so snprintf
        // never truncates and n is the true length.
        char header[128];
        const unsigned port = 1 + r.below(8);
        const int n = nodes
                          ? snprintf(header, sizeof header, "%s>NODES Port=%u <UI pid=CF Len=%zu>:",
                                     calls[r.below(calls.size())].data(), port, total)
                          : snprintf(header, sizeof header,
                                     "%s>%s Port=%u <I R%u S%u pid=F0 Len=%zu>[%02u:%02u:%02u]:",
                                     calls[r.below(calls.size())].data(),
                                     calls[r.below(calls.size())].data(), port, r.below(8),
                                     r.below(8), total, r.below(24), r.below(60), r.below(60));
        put(0xFF);
        put(ESC);
        put(frame_colours[r.below(frame_colours.size())]);
        put(std::string_view(header, static_cast<size_t>(n)));
        put(CR);
        // Payload lines of up to 70 characters until the frame has its size;
        // a frame shorter than its header is left as it is.
        while (out.size() - start + 2 < total) {
            // The loop condition leaves room at 1 or more, so neither this subtraction nor room -
            // 1 wraps. A room of 1 gives a bare CR; from 71 up, a line takes at most 70 characters
            // and its CR.
            const size_t room = total - (out.size() - start) - 2;
            const size_t len = room < 71 ? room - 1 : 20 + r.below(51);
            if (len > 0) text(len);
            put(CR);
        }
        put(0xFE);
        st.frames++;
        // Counts what was really written, which exceeds total when the header alone is longer.
        st.frame_bytes += out.size() - start;
        if (nodes) st.nodes_frames++;
    }
};

} // namespace

std::vector<unsigned char> mixed_stream(size_t bytes, uint64_t seed, mixed_stream_stats* stats) {
    std::vector<unsigned char> out;
    // The last item starts below bytes and stays well under 512 bytes, so the vector does not
    // reallocate while it fills.
    out.reserve(bytes + 512);
    // Adding 1 lets seed 0 start from state 1 instead of the stuck state 0.
    rng r{seed * 0x9E3779B97F4A7C15ULL + 1};
    mixed_stream_stats st;
    writer w{out, r};
    while (out.size() < bytes) {
        if (r.below(2) == 0)
            w.session_line(st);
        else
            w.frame(st);
    }
    // Cuts the last item wherever it stands, so the stream may end inside a line or a frame. The
    // stats still count that item whole, and their byte sums can exceed bytes.
    out.resize(bytes);
    if (stats) *stats = st;
    return out;
}
