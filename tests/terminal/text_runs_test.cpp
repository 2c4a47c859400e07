// The receive path takes whole runs of text at a time; these tests hold it to
// what taking the same bytes one at a time gives, on hostile random input.
#include "../support/terminal_state.h"
#include "byte_scan.h"
#include "client.h"
#include "colours.h"
#include "pane_rings.h"
#include "panes.h"
#include "ports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TextRuns = terminal_state_test;

struct rng {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(s >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

// Bytes rich in what the receive path treats specially: colour codes, line
// ends, DEL, bytes above 127, characters beyond ASCII, and now and then a run long enough to reach
// the limits of a line (511 bytes) or of the listing watcher's line (255).
std::vector<unsigned char> hostile_bytes(rng& r, size_t n) {
    std::vector<unsigned char> v;
    while (v.size() < n) {
        const uint32_t k = r.below(100);
        if (k < 60) {
            v.push_back(static_cast<unsigned char>(0x20 + r.below(95)));
        } else if (k < 66) {
            v.push_back('\r');
        } else if (k < 70) {
            v.push_back('\n');
        } else if (k < 76) {
            v.push_back(0x1B);
        } else if (k < 78) {
            v.push_back(0x7F);
        } else if (k < 80) {
            const size_t len = 200 + r.below(400);
            for (size_t i = 0; i < len; i++) v.push_back(static_cast<unsigned char>('a' + i % 26));
        } else if (k < 82) {
            for (const char* s = "XYZ:NODE} Ports\r  1 VHF\r  2 UHF 9600\r\r  33 X\rend\r"; *s; s++)
                v.push_back(static_cast<unsigned char>(*s));
        } else if (k < 88) {
            // Characters beyond ASCII, whole, cut short or broken, and tabs.
            static const char* const pieces[] = {
                "\xc3\xa9",
                "\xe2\x82\xac",
                "\xf0\x9f\x93\xa1",
                "\xe2\x80\xae",
                "\xc2\x85",
                "\xef\xbb\xbf",
                "\t",
                "\xe2\x82",
                "\xf0\x9f",
                "\xed\xa0\x80",
                "\xc0\xaf",
                "\xe6\x97\xa5\xe6\x9c\xac",
                "\xf4\x90\x80\x80",
                "\xe0\x80",
            };
            for (const char* s = pieces[r.below(sizeof pieces / sizeof pieces[0])]; *s; s++)
                v.push_back(static_cast<unsigned char>(*s));
        } else {
            v.push_back(static_cast<unsigned char>(r.below(256)));
        }
    }
    v.resize(n);
    return v;
}

// The line assembly as one step per byte, written straight from its rules:
// valid UTF-8 is a character, every other byte from 128 on the Latin-1
// character of its value; C1, bidirectional and format controls are stored as
// "?", everything else as UTF-8; a line takes whole characters while they fit
// in 511 bytes and nothing after the first that does not.
struct model_pane {
    std::string part;
    attr_t cur = 0, base = 0;
    std::vector<std::pair<std::string, attr_t>> lines;
    std::string pend; // the bytes of an unfinished character
    bool full = false;

    static size_t sequence_length(unsigned char c) {
        return c >= 0xC2 && c <= 0xDF   ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    }
    void put(const std::string& bytes) {
        if (!full && part.size() + bytes.size() <= 511)
            part += bytes;
        else
            full = true;
    }
    void character(uint32_t c) {
        const bool placeholder = (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
                                 (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
                                 c == 0xFEFF;
        std::string u;
        if (placeholder) {
            u = "?";
        } else if (c < 0x800) {
            u += static_cast<char>(0xC0 | (c >> 6));
            u += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            u += static_cast<char>(0xE0 | (c >> 12));
            u += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            u += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            u += static_cast<char>(0xF0 | (c >> 18));
            u += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            u += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            u += static_cast<char>(0x80 | (c & 0x3F));
        }
        put(u);
    }
    // The unfinished character will not be finished: its first byte is a
    // Latin-1 character, and the bytes after it are taken again.
    void give_up_pending() {
        const std::string rest = pend.substr(1);
        character(static_cast<unsigned char>(pend[0]));
        pend.clear();
        for (char b : rest) high(static_cast<unsigned char>(b));
    }
    void high(unsigned char c) {
        if (pend.empty()) {
            if (sequence_length(c) == 0)
                character(c);
            else
                pend = static_cast<char>(c);
            return;
        }
        if (c < 0x80 || c > 0xBF) {
            give_up_pending();
            high(c);
            return;
        }
        // A second byte that already rules out a valid character gives up at once.
        const unsigned char lead = static_cast<unsigned char>(pend[0]);
        if (pend.size() == 1 && ((lead == 0xE0 && c < 0xA0) || (lead == 0xED && c > 0x9F) ||
                                 (lead == 0xF0 && c < 0x90) || (lead == 0xF4 && c > 0x8F))) {
            give_up_pending();
            high(c);
            return;
        }
        pend += static_cast<char>(c);
        const size_t len = sequence_length(lead);
        if (pend.size() < len) return;
        uint32_t v = static_cast<unsigned char>(pend[0]) & (len == 2   ? 0x1F
                                                            : len == 3 ? 0x0F
                                                                       : 0x07);
        for (size_t i = 1; i < len; i++)
            v = (v << 6) | (static_cast<unsigned char>(pend[i]) & 0x3F);
        const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
            character(v);
            pend.clear();
        } else {
            give_up_pending();
        }
    }

    void append(const unsigned char* t, int n, attr_t a) {
        if (n < 1) return;
        cur = a;
        if (part.empty()) base = a;
        for (int i = 0; i < n; i++) {
            const unsigned char c = t[i];
            if (c >= 0x80) {
                high(c);
                continue;
            }
            while (!pend.empty()) give_up_pending();
            if (c == 27) {
                if (i + 1 >= n) break;
                const unsigned char b = t[++i];
                if (part.size() <= 509) {
                    part += static_cast<char>(27);
                    part += static_cast<char>(b);
                }
                cur = colour_code_attr(b);
            } else if (c == '\r' || c == '\n') {
                lines.emplace_back(part, base);
                part.clear();
                full = false;
                base = cur;
            } else if (c == '\t' || (c >= 32 && c <= 126)) {
                put(std::string(1, static_cast<char>(c)));
            }
        }
    }
};

} // namespace

TEST_F(TextRuns, RunEndIsTheFirstByteOutsideTheRange) {
    // Every byte value at every position of buffers up to 40 bytes long,
    // so that each of the wide steps and the tail are crossed.
    unsigned char buf[40];
    for (int len = 0; len <= 40; len++) {
        for (int pos = 0; pos < len; pos++) {
            for (int b = 0; b < 256; b++) {
                memset(buf, 'a', sizeof buf);
                buf[pos] = static_cast<unsigned char>(b);
                const bool out126 = b < 0x20 || b > 0x7E;
                const bool out127 = b < 0x20 || b > 0x7F;
                ASSERT_EQ(text_run_end<0x7E>(buf, buf + len) - buf, out126 ? pos : len)
                    << "len " << len << " pos " << pos << " byte " << b;
                ASSERT_EQ(text_run_end<0x7F>(buf, buf + len) - buf, out127 ? pos : len)
                    << "len " << len << " pos " << pos << " byte " << b;
            }
        }
    }
}

TEST_F(TextRuns, CopiedRunStopsAtItsEndAndAtTheRoom) {
    unsigned char src[64];
    for (int i = 0; i < 64; i++) src[i] = static_cast<unsigned char>('A' + i % 26);
    src[37] = '\r';
    for (int room = 0; room <= 40; room++) {
        unsigned char dst[64 + 16];
        memset(dst, 0, sizeof dst);
        int copied = -1;
        const unsigned char* end = copy_text_run<0x7E>(dst, room, src, src + 64, &copied);
        EXPECT_EQ(end - src, 37);
        EXPECT_EQ(copied, room < 37 ? room : 37);
        EXPECT_EQ(memcmp(dst, src, static_cast<size_t>(copied)), 0);
        // Nothing is written beyond the room it was given.
        for (int i = room; i < static_cast<int>(sizeof dst); i++) ASSERT_EQ(dst[i], 0) << i;
    }
}

TEST_F(TextRuns, PaneStorageMatchesTakingOneByteAtATime) {
    panes_reset();
    client_reset_state();
    model_pane model;
    rng r{7};
    const attr_t attrs[] = {pair_attr(PAIR_WHITE), pair_attr(PAIR_GREEN),
                            pair_attr(PAIR_CYAN, true)};
    for (int block = 0; block < 3000; block++) {
        const size_t n = 1 + r.below(1100);
        const std::vector<unsigned char> bytes = hostile_bytes(r, n);
        const attr_t a = attrs[r.below(3)];
        append_out(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(n), a);
        model.append(bytes.data(), static_cast<int>(n), a);

        ASSERT_EQ(std::string(out_part, static_cast<size_t>(out_part_len)), model.part)
            << "block " << block;
        ASSERT_EQ(out_part_cur, model.cur) << "block " << block;
        ASSERT_EQ(out_part_base, model.base) << "block " << block;
        const int32_t expect_count =
            model.lines.size() < PANE_LINES ? static_cast<int32_t>(model.lines.size()) : PANE_LINES;
        ASSERT_EQ(out_sbuf_count, expect_count);
        // The newest lines of the ring, against the model's.
        for (int32_t i = 0; i < 20 && i < out_sbuf_count; i++) {
            const pane_text l = out_ring_line(out_sbuf_count - 1 - i);
            const auto& m = model.lines[model.lines.size() - 1 - static_cast<size_t>(i)];
            ASSERT_EQ(std::string(l.text, static_cast<size_t>(l.len)), m.first)
                << "block " << block << " line " << i;
            ASSERT_EQ(l.attr, m.second) << "block " << block << " line " << i;
        }
    }
}

namespace {

struct watcher_state {
    std::string names;
    uint32_t seen;
    int32_t loaded, mode;
    std::string line;
    bool operator==(const watcher_state&) const = default;
};

watcher_state watcher() {
    watcher_state w;
    for (int i = 0; i < NUM_PORTS; i++) w.names += std::string(port_names[i]) + "|";
    w.seen = port_seen;
    w.loaded = ports_loaded;
    w.mode = ports_parse_mode;
    w.line.assign(ports_line_buf, static_cast<size_t>(ports_line_len));
    return w;
}

} // namespace

TEST_F(TextRuns, ListingWatcherTakesRunsAsItTakesSingleBytes) {
    rng r{11};
    const std::vector<unsigned char> bytes = hostile_bytes(r, 200000);
    // One byte at a time, remembering the state after each piece of the split below.
    std::vector<size_t> cuts;
    for (size_t at = 0; at < bytes.size();) {
        at += 1 + r.below(900);
        cuts.push_back(at < bytes.size() ? at : bytes.size());
    }
    ports_reset();
    std::vector<watcher_state> expect;
    size_t at = 0;
    for (size_t cut : cuts) {
        for (; at < cut; at++) feed_session_byte(bytes[at]);
        expect.push_back(watcher());
    }
    ports_reset();
    at = 0;
    for (size_t i = 0; i < cuts.size(); i++) {
        feed_session_text(bytes.data() + at, static_cast<int>(cuts[i] - at));
        at = cuts[i];
        ASSERT_TRUE(watcher() == expect[i]) << "piece " << i;
    }
    EXPECT_NE(port_seen, 0u); // the listings in the input were found
}
