// The receive stream demultiplexer: session text, monitor frames, the
// port-list frame, the port scan, the NODES filter and the session log.
#include "../support/terminal_state.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client.h"
#include "colours.h"
#include "pane_rings.h"
#include "panes.h"
#include "ports.h"
#include "session_log.h"
#include "stream_split.h"

namespace {

using namespace std::string_literals;

// The framing bytes and the colour code lead-in, to write streams readably.
const std::string FF = "\xff";
const std::string FE = "\xfe";
// Literals are joined with + where a letter after a hex escape would be read as part of it: in
// "\x1ecd" the c and d are hex digits too.
const std::string ESC = "\x1b";

using Demux = terminal_state_test;

void fresh_connection() {
    dorlink_reset_all();
}

// Each string is one zav_process call, so the places where the vector is divided are the block
// boundaries under test. The length is passed along, so the bytes need no terminator.
void feed(const std::vector<std::string>& blocks) {
    for (const std::string& b : blocks) zav_process(b.data(), static_cast<int>(b.size()));
}

// A pane's text as it stands: every stored line followed by "\n", then the partial line.
std::string pane_text(const sbuf_line* ring, int32_t head, int32_t count, const char* part,
                      int32_t part_len) {
    std::string s;
    // Index 0 is the oldest stored line, so the text comes out in the order it was received. Lines
    // are copied by their length.
    for (int i = 0; i < count; i++) {
        const sbuf_line& line = ring_line(ring, head, count, i);
        s.append(line.text, static_cast<size_t>(line.len)) += '\n';
    }
    return s.append(part, static_cast<size_t>(part_len));
}

std::string out_text() {
    return pane_text(out_sbuf, out_sbuf_head, out_sbuf_count, out_part, out_part_len);
}
std::string mon_text() {
    return pane_text(mon_sbuf, mon_sbuf_head, mon_sbuf_count, mon_part, mon_part_len);
}

// Everything a received stream leaves behind, for comparing two ways of cutting it.
struct outcome {
    std::string out, mon;
    std::vector<attr_t> out_attrs, mon_attrs;
    std::vector<std::string> names;
    uint32_t seen;
    int32_t loaded, mode, in_frame, flen;

    // The defaulted comparison covers each member, so a field added here takes part in the cut
    // tests as soon as current_outcome fills it.
    bool operator==(const outcome&) const = default;
};

// The attribute of the unfinished line goes last, so the result has count + 1 entries, and a
// colour carried into the next line is compared even before that line is complete.
std::vector<attr_t> line_attrs(const sbuf_line* ring, int32_t head, int32_t count, attr_t base) {
    std::vector<attr_t> attrs;
    for (int i = 0; i < count; i++) attrs.push_back(ring_line(ring, head, count, i).attr);
    attrs.push_back(base);
    return attrs;
}

// Texts and names are copied into strings, so an outcome stays valid after the next run resets the
// globals it came from.
outcome current_outcome() {
    outcome o;
    o.out = out_text();
    o.mon = mon_text();
    o.out_attrs = line_attrs(out_sbuf, out_sbuf_head, out_sbuf_count, out_part_base);
    o.mon_attrs = line_attrs(mon_sbuf, mon_sbuf_head, mon_sbuf_count, mon_part_base);
    for (const char* name : port_names) o.names.push_back(name);
    o.seen = port_seen;
    o.loaded = ports_loaded;
    o.mode = ports_parse_mode;
    o.in_frame = in_mon_frame;
    o.flen = mon_flen;
    return o;
}

// Starting from a reset makes the outcome depend on the blocks alone, which is what lets two runs
// be compared.
outcome run(const std::vector<std::string>& blocks) {
    fresh_connection();
    feed(blocks);
    return current_outcome();
}

TEST_F(Demux, PlainTextGoesToTheOutputPaneInOneRun) {
    fresh_connection();
    // One call: the colour code stays inside the run and the next line starts in its colour.
    const std::string text = "ab" + ESC + "\x1e" + "cd\nN} PORTS\n  3 Three\nef";
    feed({text});
    EXPECT_EQ(out_text(), text);
    // The first line keeps the colour it started with. The code in its middle shows up in the base
    // colour of the unfinished line "ef".
    EXPECT_EQ(out_sbuf[0].attr, pair_attr(PAIR_WHITE));
    EXPECT_EQ(out_part_base, colour_code_attr(0x1e));
    // Every byte also reached the listing watcher.
    EXPECT_STREQ(port_names[2], "Three");
    EXPECT_EQ(std::string(ports_line_buf, static_cast<size_t>(ports_line_len)), "ef");
    EXPECT_EQ(mon_text(), "");
    EXPECT_EQ(in_mon_frame, 0);
}

TEST_F(Demux, FramesAndText) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::string out, mon;
        int32_t in_frame;
    };
    // A 0xFF opens a frame and 0xFE closes it, and nothing reaches the monitor pane before the
    // close. Two 0xFF together in one block start a port list instead, which takes the rest of
    // that block, 0xFE and text included. The state between blocks is part of the cases: a 0xFF
    // that ends one block still opens a frame for the next.
    const Case cases[] = {
        {"empty frame", {"a" + FF + FE + "b"}, "ab", "", 0},
        {"one-byte frame", {FF + "X" + FE}, "", "X", 0},
        {"text around a frame", {"ab" + FF + "frame" + FE + "cd"}, "abcd", "frame", 0},
        {"frame over three blocks", {"ab" + FF + "fr", "am", "e" + FE + "cd"}, "abcd", "frame", 0},
        {"two frames in a block", {FF + "one\n" + FE + FF + "two" + FE}, "", "one\ntwo", 0},
        {"block ends in 0xFF", {"ab" + FF, FE + "cd"}, "abcd", "", 0},
        {"content starts with the next block", {FF, "x" + FE}, "", "x", 0},
        // Shown as the Latin-1 character of its value, þ.
        {"0xFE outside a frame is text",
         {"a" + FE + "b" + FE},
         "a\xc3\xbe"
         "b\xc3\xbe",
         "",
         0},
        {"frame still open", {"a" + FF + "bc"}, "a", "", 1},
        {"0xFF inside a frame is content",
         {FF + "a" + FF + "b" + FE + "c"},
         "c",
         "a\xc3\xbf"
         "b",
         0},
        {"colour codes in a frame", {FF + ESC + "\x11M\r" + FE}, "", ESC + "\x11M\n", 0},
        {"nothing after a port list",
         {"a" + FF + FF + "1|1 A|" + FF + "F" + FE + "text"},
         "a",
         "",
         0},
        {"a port list alone", {FF + FF}, "", "", 0},
        {"text after the block with the port list",
         {FF + FF + "0|", "b" + FF + "c" + FE},
         "b",
         "c",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_connection();
        feed(c.blocks);
        EXPECT_EQ(out_text(), c.out);
        EXPECT_EQ(mon_text(), c.mon);
        EXPECT_EQ(in_mon_frame, c.in_frame);
        // An open frame still holds its collected bytes, so the length has to be zero just when
        // the frame is closed.
        if (!c.in_frame) {
            EXPECT_EQ(mon_flen, 0);
        }
    }
}

TEST_F(Demux, MonitorTextStartsInGreenAndSessionTextInWhite) {
    fresh_connection();
    feed({"s\n" + FF + "m\n" + FE});
    EXPECT_EQ(out_sbuf[0].attr, pair_attr(PAIR_WHITE));
    EXPECT_EQ(mon_sbuf[0].attr, pair_attr(PAIR_GREEN));
}

TEST_F(Demux, PortListFrameFillsThePortTable) {
    fresh_connection();
    feed({"Welcome\r\n" + FF + FF + "2|1 VHF Packet|2 HF"});
    EXPECT_EQ(ports_loaded, 1);
    // Port n is bit n - 1 of port_seen and entry n - 1 of port_names, so ports 1 and 2 give 0x3.
    EXPECT_EQ(port_seen, 0x3u);
    EXPECT_STREQ(port_names[0], "VHF Packet");
    EXPECT_STREQ(port_names[1], "HF");
    // CR and LF each end a line, hence the empty second line.
    EXPECT_EQ(out_text(), "Welcome\n\n");
    EXPECT_EQ(in_mon_frame, 0);

    // The payload runs to the end of the block, whatever it holds.
    fresh_connection();
    feed({FF + FF + "1|4 A" + FF + "B" + FE + "C"});
    EXPECT_EQ(port_names[3], "A" + FF + "B" + FE + "C");
    EXPECT_EQ(mon_text(), "");
}

TEST_F(Demux, LongFrameIsCutTo4095Bytes) {
    // 5000 bytes in lines of 50, fewer than the pane's 500 lines.
    std::string content;
    for (int i = 0; content.size() < 5000; i++) {
        std::string line = "line " + std::to_string(i) + " ";
        content += line + std::string(49 - line.size(), '.') + "\r";
    }
    std::string expected = content.substr(0, 4095);
    for (char& c : expected)
        if (c == '\r') c = '\n';
    const std::string stream = FF + content + FE + "after";
    std::vector<std::string> blocks_of_1023;
    // The stream is 5007 bytes, which makes five blocks. The limit is reached four content bytes
    // into the fifth, so the count has to carry over from block to block.
    for (size_t i = 0; i < stream.size(); i += 1023)
        blocks_of_1023.push_back(stream.substr(i, 1023));
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {"one block", {stream}},
        {"blocks of 1023", blocks_of_1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_connection();
        feed(c.blocks);
        EXPECT_EQ(mon_text(), expected);
        EXPECT_EQ(out_text(), "after");
        EXPECT_EQ(mon_flen, 0);
    }
    // The frame after a cut one is whole again.
    feed({FF + "next" + FE});
    EXPECT_EQ(mon_text(), expected + "next");
}

TEST_F(Demux, NodesFilter) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        int32_t nodes;
        bool shown;
    };
    // The filter looks for ">NODES", in capitals, in the collected frame rather than in single
    // blocks. That is why a word divided between blocks is still found, while one beyond the 4095
    // bytes kept is not.
    const Case cases[] = {
        {"dropped", {FF + "Q0ABC>NODES: x" + FE}, 0, false},
        {"shown when nodes are monitored", {FF + "Q0ABC>NODES: x" + FE}, 1, true},
        {"lower case always shown", {FF + "Q0ABC>nodes: x" + FE}, 0, true},
        {"the whole frame is the word", {FF + ">NODES" + FE}, 0, false},
        {"at the end of the frame", {FF + "abc>NODES" + FE}, 0, false},
        {"word cut by blocks", {FF + "a>NO", "DES b" + FE}, 0, false},
        {"after a colour code", {FF + ESC + "\x11>NODES" + FE}, 0, false},
        {"five bytes pass", {FF + ">NODE" + FE}, 0, true},
        {"word without >", {FF + "a NODES b" + FE}, 0, true},
        {"beyond the 4095 cut", {FF + std::string(4095, 'x') + ">NODES" + FE}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_connection();
        // Set after fresh_connection so that the reset cannot undo it.
        mon_nodes = c.nodes;
        feed(c.blocks);
        EXPECT_EQ(mon_text().empty(), !c.shown);
    }
}

TEST_F(Demux, PortScanOfFrames) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        uint32_t seen;
    };
    // Ports 1 to 32 count, as bit n - 1. Unlike the NODES filter, the scan looks at each block's
    // share of a frame on its own: "POR" and "T=3" are not joined, and "PORT=1" cut before its "2"
    // counts as port 1. ESC makes it skip the following byte, so ESC "PORT=3" leaves "ORT=3" and
    // no match. 4294967297 is 2^32 + 1, which would pass for port 1 if the number wrapped at 32
    // bits.
    const Case cases[] = {
        {"after a colour code", {FF + ESC + "\x11Port=3 <UI>" + FE}, 1u << 2},
        {"any case, several", {FF + "PORT=1 port=32 PoRt=7" + FE}, 1u | 1u << 31 | 1u << 6},
        {"leading zero", {FF + "x PORT=05" + FE}, 1u << 4},
        {"out of range", {FF + "x PORT=33 PORT=0 PORT=" + FE}, 0},
        {"'=' must be followed by a byte", {FF + "x PORT=" + FE}, 0},
        {"not a digit", {FF + "x PORT=a" + FE}, 0},
        {"huge number", {FF + "x PORT=4294967297" + FE}, 0},
        {"the skipped colour code eats the word", {FF + ESC + "PORT=3 x" + FE}, 0},
        {"word at the very start", {FF + "PORT=9" + FE}, 1u << 8},
        {"chunk of 5 bytes", {FF + "PORT=" + FE}, 0},
        {"chunk of 6 bytes", {FF + "PORT=4" + FE}, 1u << 3},
        {"not in session text", {"PORT=3\n"}, 0},
        {"not joined across blocks", {FF + "a POR", "T=3 b" + FE}, 0},
        {"number cut by a block", {FF + "a PORT=1", "2 b" + FE}, 1u << 0},
        {"also in dropped frames", {FF + "PORT=2 >NODES" + FE}, 1u << 1},
        {"also in the part beyond 4095", {FF + std::string(4100, 'x') + " PORT=6 " + FE}, 1u << 5},
        {"also in a frame never closed", {FF + "PORT=8 "}, 1u << 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_connection();
        feed(c.blocks);
        EXPECT_EQ(port_seen, c.seen);
    }
}

TEST_F(Demux, FramesWhileThePaneIsHiddenAreDiscarded) {
    fresh_connection();
    feed({FF + "before\n" + FE});
    mon_visible = 0;
    feed({FF + "hidden PORT=4\n" + FE});
    // The port scan runs even though the text is dropped: PORT=4 sets bit 3.
    EXPECT_EQ(port_seen, 1u << 3);
    mon_visible = 1;
    feed({FF + "after\n" + FE});
    EXPECT_EQ(mon_text(), "before\nafter\n");
}

TEST_F(Demux, ResetDiscardsAPartFrame) {
    fresh_connection();
    feed({FF + "part of a frame"});
    // Only the splitter is reset. If the part frame survived, "text" would be taken as its
    // continuation and not reach the output pane.
    stream_split_reset();
    EXPECT_EQ(in_mon_frame, 0);
    EXPECT_EQ(mon_flen, 0);
    feed({"text" + FF + "new" + FE});
    EXPECT_EQ(out_text(), "text");
    EXPECT_EQ(mon_text(), "new");
}

// A stream of every kind of element but the port-list frame, which ends its
// block and so cannot stand in the middle of a stream cut anywhere.
std::string mixed_stream() {
    // The 40 lines come to 590 bytes, far below the 4095 limit, so this frame is kept whole. The
    // colour code stands inside a frame on purpose: in session text a cut right after ESC changes
    // the result, as CutsThatChangeTheResult shows.
    std::string long_frame;
    for (int i = 0; i < 40; i++) long_frame += "frame line " + std::to_string(i) + "\r\n";
    std::string s = "Hello\r\nXYZ:NODE} Ports\r\n  1 VHF 1200\r\n  2 UHF\r\n\r\nXYZ:NODE}\r\n";
    s += FF + ESC + "\x11" + "fm1 PORT=5 x\r" + FE; // colour code and a port number
    s += "mid" + FE + " text\r\n";                  // 0xFE outside a frame
    s += FF + FE;                                   // empty frame
    s += FF + "Y" + FE;                             // one-byte frame
    s += FF + "a>NODES b\r" + FE;                   // dropped by the NODES filter
    s += FF + long_frame + FE + "end\r\n";
    return s;
}

// Where a cut splits "PORT=5", the port scan does not see it.
bool cut_hides_port_5(const std::string& stream, const std::vector<size_t>& cuts) {
    size_t at = stream.find("PORT=5");
    // A cut at k falls before byte k, so k from at + 1 to at + 5 divides the six bytes. Cuts at
    // "at" or at + 6 leave them together.
    for (size_t k : cuts)
        if (k > at && k <= at + 5) return true;
    return false;
}

// The cuts must be in ascending order, or k - from would wrap around. n cuts give n + 1 blocks,
// and joining them gives the stream back.
std::vector<std::string> cut(const std::string& stream, const std::vector<size_t>& cuts) {
    std::vector<std::string> blocks;
    size_t from = 0;
    for (size_t k : cuts) {
        blocks.push_back(stream.substr(from, k - from));
        from = k;
    }
    blocks.push_back(stream.substr(from));
    return blocks;
}

TEST_F(Demux, SameStreamCutAnywhereGivesTheSameResult) {
    const std::string stream = mixed_stream();
    const outcome whole = run({stream});
    // The uncut result is checked first, because a wrong reference could match equally wrong cut
    // runs. 0x13 is bits 0 and 1 for the ports listed in session text and bit 4 for PORT=5 in a
    // frame.
    ASSERT_EQ(whole.seen, 0x13u);
    ASSERT_EQ(whole.loaded, 1);
    ASSERT_NE(whole.mon.find("frame line 39\n"), std::string::npos);
    ASSERT_EQ(whole.mon.find("NODES"), std::string::npos);

    // Losing the port number is the one difference allowed, so everything else must still match
    // the uncut run.
    outcome without_port_5 = whole;
    without_port_5.seen &= ~(1u << 4);
    // Returns false after the first mismatch so that the loops can stop there, instead of
    // reporting a failure for each of the many remaining cuts.
    auto check = [&](const std::vector<size_t>& cuts) {
        const outcome o = run(cut(stream, cuts));
        const outcome& want = cut_hides_port_5(stream, cuts) ? without_port_5 : whole;
        if (!(o == want)) {
            std::string where;
            for (size_t k : cuts) where += std::to_string(k) + " ";
            ADD_FAILURE() << "cut at " << where << "\nout: " << o.out << "\nmon: " << o.mon;
            return false;
        }
        return true;
    };
    for (size_t k = 1; k < stream.size(); k++)
        if (!check({k})) return;
    // Every pair of cuts over the part with the short frames.
    const size_t short_part = stream.find("frame line 0");
    for (size_t i = 1; i < short_part; i++)
        for (size_t j = i + 1; j < short_part; j++)
            if (!check({i, j})) return;
    // One byte per block.
    std::vector<size_t> every;
    for (size_t k = 1; k < stream.size(); k++) every.push_back(k);
    check(every);
}

TEST_F(Demux, CutsThatChangeTheResult) {
    // 0xFF 0xFF split: the second 0xFF starts a monitor frame, which runs to the next 0xFE.
    const outcome list = run({"ab" + FF + FF + "1|1 X"});
    EXPECT_EQ(list.names[0], "X");
    EXPECT_EQ(list.loaded, 1);
    // A 0xFF at the end of a block cannot be known as half of a pair, so the port table keeps its
    // default name, and the list text lands in the monitor pane once 0xFE arrives.
    const outcome split = run({"ab" + FF, FF + "1|1 X", "\r more" + FE + "cd"});
    EXPECT_EQ(split.names[0], "Port 1");
    EXPECT_EQ(split.loaded, 0);
    EXPECT_EQ(split.mon, "\xc3\xbf"
                         "1|1 X\n more"); // the first 0xFF shows as ÿ
    EXPECT_EQ(split.out, "abcd");

    // A colour code cut after its ESC loses the ESC: the index byte is a
    // control byte of the next run and is dropped.
    const outcome colour = run({"ab" + ESC + "\x1e" + "cd"});
    // The s suffix makes "cd" a std::string, since two plain literals cannot be added.
    const outcome colour_cut = run({"ab" + ESC, "\x1e" + "cd"s});
    EXPECT_EQ(colour.out, "ab" + ESC + "\x1e" + "cd");
    EXPECT_EQ(colour_cut.out, "abcd");
}

// The stream is both written and read, so it is flushed and rewound before reading. Reading on to
// the end of the file leaves the position there, and later log output is appended rather than
// written over the start.
std::string log_content(FILE* file) {
    fflush(file);
    rewind(file);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, file)) > 0) s.append(buf, n);
    return s;
}

TEST_F(Demux, EveryBlockIsLoggedWhole) {
    fresh_connection();
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    // The log is attached after fresh_connection, so the reset cannot detach it and the file
    // receives just the blocks fed below.
    log_file = file;
    logging = 1;
    std::vector<std::string> blocks;
    blocks.push_back("text\r\n");
    blocks.push_back(FF + ESC + "\x11" + "frame");                    // a frame begins
    blocks.push_back(" >NODES" + FE + "x");                           // and is dropped
    blocks.push_back("a" + FF + FF + "1|1 A|" + FF + "F" + FE + "t"); // port list to the end
    blocks.push_back(FF + "hidden" + FE);                             // while the pane is hidden
    mon_visible = 1;
    feed({blocks[0], blocks[1], blocks[2], blocks[3]});
    mon_visible = 0;
    feed({blocks[4]});
    // The log must equal the raw blocks joined together, with framing bytes, the dropped frame,
    // the port list and the hidden frame all included.
    std::string all;
    for (const std::string& b : blocks) all += b;
    EXPECT_EQ(log_content(file), all);

    // No log open: nothing is written anywhere.
    logging = 0;
    feed({"more"});
    EXPECT_EQ(log_content(file), all);
    // The global is cleared before the file is closed, so nothing that runs later finds a closed
    // stream in it.
    log_file = nullptr;
    fclose(file);
}

} // namespace
