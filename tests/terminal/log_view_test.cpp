// Reading a session log into the panes: the same lines, colours, frames and
// port names as the live session, whatever the block boundaries were.
#include "../support/temp_dir.h"
#include "../support/terminal_state.h"
#include "../support/test_files.h"
#include "colours.h"
#include "log_view.h"
#include "panes.h"
#include "ports.h"
#include "session_log.h"
#include "stream_split.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

// 0xFF opens a monitor frame, 0xFE closes it, and two 0xFF outside a frame start a port list. They
// are joined with + because a hex escape takes in every hex digit after it: "\xff" written
// directly before "frame" would swallow the f.
const std::string FF = "\xff";
const std::string FE = "\xfe";
const std::string ESC = "\x1b";

// A pane as text: each line's start attribute's pair and its bytes, then the partial line.
std::string pane_dump(pane_id id) {
    std::string s;
    for (int32_t i = 0; i < pane_line_count(id); i++) {
        const pane_text t = pane_line_at(id, i);
        // The pair number goes in front of the text, so a line with the right bytes in the wrong
        // colour still makes two dumps differ. The text is taken by its length, with no reliance
        // on a terminator.
        s += std::to_string(PAIR_NUMBER(t.attr)) + ":" + std::string(t.text, t.len) + "\n";
    }
    const pane_text p = pane_partial_line(id);
    return s + "partial:" + std::string(p.text, p.len);
}

// A snapshot of the state a stream leaves behind. Its strings are copies, so the live result
// survives the reset that comes before the log is viewed.
struct seen {
    std::string out, mon;
    uint32_t ports;
    std::string port1, port2;
    int32_t loaded;
};

seen what_the_panes_hold() {
    return {pane_dump(pane_id::output),
            pane_dump(pane_id::monitor),
            port_seen,
            port_names[0],
            port_names[1],
            ports_loaded};
}

class LogView : public terminal_state_test {
  protected:
    void SetUp() override {
        terminal_state_test::SetUp();
        ASSERT_FALSE(dir.path().empty());
    }
    // What the panes hold after the blocks came live, and after the log of
    // those blocks (their bytes one after another) was viewed.
    void compare_live_and_viewed(const std::vector<std::string>& blocks) {
        // The log keeps the bytes but not where one block ended and the next began; the viewer
        // must reach the live result without those boundaries.
        std::string log;
        for (const std::string& b : blocks) {
            zav_process(b.data(), static_cast<int>(b.size()));
            log += b;
        }
        const seen live = what_the_panes_hold();
        // Without this reset the viewed lines and ports would be compared on top of what the live
        // run left, and a viewer that loaded nothing could pass.
        dorlink_reset_all();
        const std::string path = dir.file("node_23_20240303_140509.log");
        write_file(path, log);
        char why[256] = "";
        ASSERT_TRUE(view_log(path.c_str(), why, sizeof why)) << why;
        const seen viewed = what_the_panes_hold();
        EXPECT_EQ(viewed.out, live.out);
        EXPECT_EQ(viewed.mon, live.mon);
        EXPECT_EQ(viewed.ports, live.ports);
        EXPECT_EQ(viewed.port1, live.port1);
        EXPECT_EQ(viewed.port2, live.port2);
        EXPECT_EQ(viewed.loaded, live.loaded);
        EXPECT_STREQ(view_file, path.c_str());
    }
    temp_dir dir{"dorlink-view"};
};

} // namespace

TEST_F(LogView, ShowsTheSessionAsItWasShownLive) {
    // Each case is a list of blocks as they would arrive from the node. The cuts are chosen to
    // fall where the parser must remember something: inside a frame, right after an opening 0xFF,
    // or at the end of a port list.
    const struct {
        const char* what;
        std::vector<std::string> blocks;
    } cases[] = {
        {"text with colour codes",
         {"plain " + ESC +
              "\x1e"
              "red\rnext" +
              ESC + "\x53",
          " yellow\r"}},
        {"frames between text",
         {"a\r" + FF + ESC +
              "\x1b"
              "frame PORT=2 one\r" +
              FE + "b\r",
          FF + "frame two\r" + FE + FF + "frame" + FE}},
        {"a frame over three blocks", {"x" + FF + "fr", "am", "e\r" + FE + "y\r"}},
        {"a block ending in 0xFF", {"t\r" + FF, "content\r" + FE}},
        {"port list, then the next block's text",
         {"\r" + FF + FF + "2|1 VHF Packet|2 HF", "\x1b\x53Welcome\r", FF + "f\r" + FE}},
        {"closed port list, then text at once", {FF + FF + "2|1 VHF|2 HF|" + FE, "SIMNOD} \r"}},
        {"an empty port list", {FF + FF + "0|", "\rafter\r"}},
        {"text before a port list in its block", {"before\r" + FF + FF + "1|1 A", "\rafter\r"}},
        {"frame with >NODES is dropped in both", {FF + "x >NODES y\r" + FE + "z\r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The panes and port names are global, so each case has to start from the initial state
        // and not from what the case before it left.
        dorlink_reset_all();
        compare_live_and_viewed(c.blocks);
    }
}

TEST_F(LogView, ReadsAFileLongerThanOneBlockWithFramesAndPortListsAcrossItsBlocks) {
    // Lines and frames of varying length, so that frames and a port list fall
    // across every boundary of the reader's blocks.
    std::vector<std::string> blocks;
    for (int i = 0; i < 400; i++) {
        // The run of dots is 0 to 36 bytes long, so the records drift against any fixed block size
        // instead of meeting each boundary at the same place.
        std::string b = "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 37), '.');
        b += "\r" + FF + ESC +
             "\x1b"
             "frame " +
             std::to_string(i) + " PORT=" + std::to_string(i % 5 + 1) + "\r" + FE;
        blocks.push_back(b);
        // The node's next text begins with a line end or a colour code,
        // either of which ends the last name.
        if (i % 50 == 7) blocks.push_back(FF + FF + "2|1 P" + std::to_string(i) + "|2 Q");
        if (i % 50 == 7) blocks.push_back("\r");
    }
    compare_live_and_viewed(blocks);
    // Lists are sent at i = 7, 57 and so on up to 357, and each replaces the names of the one
    // before, so the last one's name must remain.
    EXPECT_EQ(std::string(port_names[0]), "P357");
}

TEST_F(LogView, NothingIsWrittenAndNoLogIsOpened) {
    const std::string path = dir.file("a.log");
    write_file(path, "text\r");
    char why[256] = "";
    ASSERT_TRUE(view_log(path.c_str(), why, sizeof why));
    // Viewing feeds the same panes as a live session, but it must not start a session log, nor add
    // to the file being read.
    EXPECT_EQ(logging, 0);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_EQ(read_file(path), "text\r");
}

TEST_F(LogView, AFileThatCannotBeReadSaysWhyInOneLine) {
    const struct {
        const char* what;
        std::string path;
        std::string why;
    } cases[] = {
        {"missing", dir.file("missing.log"),
         "cannot open " + dir.file("missing.log") + ": No such file or directory"},
        {"a directory", dir.path(), "cannot read " + dir.path() + ": Is a directory"},
    };
    // The two messages differ because a directory can be opened for reading and fails only at the
    // read, while a missing file fails at the open. After either failure the client must not count
    // as viewing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char why[256] = "";
        EXPECT_FALSE(view_log(c.path.c_str(), why, sizeof why));
        EXPECT_EQ(std::string(why), c.why);
        EXPECT_FALSE(viewing());
    }
}

// The viewer sized its panes from the Scrollback setting, 500 lines: the
// start of a longer log could be neither scrolled to nor found.
TEST_F(LogView, KeepsEveryLineOfALogLongerThanTheScrollback) {
    std::string log;
    for (int i = 1; i <= 3000; i++) log += "line " + std::to_string(i) + "\r";
    // This frame and the 700 below each hold one line, which gives the 701 monitor lines expected
    // further down. Both panes therefore go past a 500-line limit.
    log += FF + ESC + "\x0f" + "Port=1 frame\r" + FE;
    for (int i = 1; i <= 700; i++) log += FF + "mon " + std::to_string(i) + "\r" + FE;
    const std::string path = dir.file("long.log");
    write_file(path, log);
    char why[256] = "";
    ASSERT_TRUE(view_log(path.c_str(), why, sizeof why)) << why;
    ASSERT_EQ(pane_line_count(pane_id::output), 3000);
    EXPECT_EQ(std::string(pane_line_at(pane_id::output, 0).text, 6), "line 1");
    EXPECT_EQ(pane_first_serial(pane_id::output), 0); // nothing gave way
    EXPECT_EQ(pane_line_count(pane_id::monitor), 701);
    EXPECT_EQ(pane_first_serial(pane_id::monitor), 0);
    EXPECT_FALSE(log_view_cut());
    // Sized for the log, not for the setting: an empty log takes the least.
    dorlink_reset_all();
    write_file(path, "");
    ASSERT_TRUE(view_log(path.c_str(), why, sizeof why)) << why;
    EXPECT_EQ(pane_line_count(pane_id::output), 0);
    // The bound is 2 MiB. The reset before this view matters, as the panes had just been sized for
    // several thousand lines.
    EXPECT_LT(panes_memory(), size_t{2} << 20);
}

// A FIFO made open() wait for a writer for good; a pipe is read to its end.
TEST_F(LogView, AFifoWithoutAWriterIsAnEmptyLogAndAPipeIsReadToItsEnd) {
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    char why[256] = "";
    ASSERT_TRUE(view_log(fifo.c_str(), why, sizeof why)) << why;
    EXPECT_EQ(pane_line_count(pane_id::output), 0);
    EXPECT_FALSE(log_view_cut());

    dorlink_reset_all();
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const std::string text = "from a pipe\rsecond\r";
    // The 19 bytes fit in the pipe's buffer, so this write finishes although nobody reads yet.
    ASSERT_EQ(write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The writing end must be closed before viewing: a reader sees the end of a pipe only when no
    // writer is left, and would otherwise wait for more.
    close(p[1]);
    // The path names a descriptor that is already open, so p[0] has to stay open until view_log
    // has returned.
    const std::string path = "/dev/fd/" + std::to_string(p[0]);
    ASSERT_TRUE(view_log(path.c_str(), why, sizeof why)) << why;
    close(p[0]);
    ASSERT_EQ(pane_line_count(pane_id::output), 2);
    EXPECT_EQ(std::string(pane_line_at(pane_id::output, 1).text, 6), "second");
    EXPECT_FALSE(log_view_cut());
}

TEST(LogPieces, PortListLengthStopsWhereThePortListEnds) {
    // The payload begins after the two 0xFF bytes, and len counts the bytes that belong to the
    // list. In the first case "2|" is 2, "1 VHF|" is 6 and "2 HF" is 4, so the list ends at 12,
    // before the Esc. A closing separator and the 0xFE after it are counted too, which makes 14.
    const struct {
        const char* what;
        std::string payload;
        size_t len;
    } cases[] = {
        {"two entries, then text", "2|1 VHF|2 HF\x1b\x53W", 12},
        {"trailing separator and frame end",
         "2|1 VHF|2 HF|\xfe"
         "abc",
         14},
        {"more entries than the count", "1|1 A|2 B", 6},
        {"count 0", "0|text", 2},
        {"no separator after the count", "3x", 1},
        {"a name ends at a line end", "2|1 VHF\rnext", 7},
        {"no space after the number", "2|1|2 B", 3},
        {"runs to the end", "2|1 VHF|2 H", 11},
        {"cut inside the count", "12", 2},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* p = reinterpret_cast<const unsigned char*>(c.payload.data());
        EXPECT_EQ(port_list_length(p, c.payload.size()), c.len);
    }
}

TEST(LogPieces, APieceEndsAfterAPortListOrWaitsForTheByteAfterA0xFF) {
    // in_frame says whether the data starts inside a frame, where a double 0xFF is plain content.
    // For the list in the middle, "a" is 1 byte, the two 0xFF are 2 and "1|1 A" is 5, so the piece
    // ends at 8 and the text after it goes into the next one.
    const struct {
        const char* what;
        std::string data;
        bool in_frame;
        size_t len;
        bool more;
    } cases[] = {
        {"plain text", "abc\r", false, 4, false},
        {"frames only",
         "a\xff"
         "f\xfe"
         "b\xff"
         "g",
         false, 7, false},
        {"port list in the middle",
         "a\xff\xff"
         "1|1 A\rb",
         false, 8, false},
        {"port list after a frame",
         "\xff"
         "f\xfe\xff\xff"
         "0|x",
         false, 7, false},
        {"0xFF 0xFF inside a frame is content",
         "f\xff\xff"
         "1|1 A\r\xfe"
         "b",
         true, 11, false},
        {"0xFF at the end", "text\xff", false, 5, true},
        {"port list to the end",
         "\xff\xff"
         "1|1 A",
         false, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* p = reinterpret_cast<const unsigned char*>(c.data.data());
        const log_piece piece = next_log_piece(p, c.data.size(), c.in_frame);
        EXPECT_EQ(piece.len, c.len);
        // more is set when the data runs out before the question is settled: a last 0xFF may be
        // the first half of a port list mark, and a list that reaches the end may have a longer
        // name.
        EXPECT_EQ(piece.more, c.more);
    }
}
