// Lines assembled from the writes to a pane: held until CR, a colour code only
// at the start, and nothing lost when a run without CR outgrows the buffer.
#include "line_assembly.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks assemble_lines, which joins the bytes held for a pane with those of a new write and hands
// finished lines to a sink. pane_under_test owns what must survive between writes, the buffer and
// its length, and collects each line with its tag. The tests feed writes in order, since each one
// continues from what the last left held, and then compare the lines, the held bytes or the number
// of bells.
struct shown {
    std::string text;
    int tag;
    bool operator==(const shown&) const = default;
};

// GoogleTest prints a shown with this when a comparison fails; the byte count helps where control
// bytes in the text are not visible.
std::ostream& operator<<(std::ostream& os, const shown& s) {
    return os << "{\"" << s.text << "\" (" << s.text.size() << " bytes), tag " << s.tag << "}";
}

struct pane_under_test {
    unsigned char held[PartialLineSize];
    // Only the first held_len bytes of held have a meaning, as the array starts uninitialised and
    // has no terminator. assemble_lines updates the length through the partial_line that write
    // builds.
    int held_len = 0;
    std::vector<shown> lines;
    int bells = 0;

    // A static function has no object of its own, so ctx brings it back: write puts this beside
    // record in the sink. The text is copied into a string, so the recorded line does not depend
    // on the buffer, which later writes change.
    static void record(void* ctx, std::span<const unsigned char> text, int tag) {
        static_cast<pane_under_test*>(ctx)->lines.push_back(
            {std::string(reinterpret_cast<const char*>(text.data()), text.size()), tag});
    }

    void write(std::string_view bytes, bool with_bells = false) {
        auto span = std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        bells +=
            assemble_lines(partial_line{held, held_len}, span, with_bells, line_sink{record, this});
    }
    std::string held_text() const {
        return std::string(reinterpret_cast<const char*>(held), static_cast<std::size_t>(held_len));
    }
};

const std::string ESC = "\x1b";

} // namespace

// ESC at the start of a line takes the next byte as a code and both leave the text. Codes 10 to
// 109 give tag code - 10, so [ (91) gives 81, while n (110) gives -1. The start is the byte right
// after a CR, so with CR LF the LF comes first and a following ESC is plain text.
TEST(LineAssembly, WritesGiveLinesColoursAndHeldBytes) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::vector<shown> lines;
        std::string held;
    } cases[] = {
        {"a line waits for its CR", {"abc", "de\r"}, {{"abcde", -1}}, ""},
        {"nothing shows before the CR", {"abc"}, {}, "abc"},
        {"colour code at the start",
         {ESC + "\x5b"
                "red\r"},
         {{"red", 81}},
         ""},
        {"code byte outside 10 to 109 gives no colour",
         {ESC + "\x05"
                "x\r"},
         {{"x", -1}},
         ""},
        {"code byte 110 gives no colour",
         {ESC + "n"
                "x\r"},
         {{"x", -1}},
         ""},
        {"code byte 10 is tag 0",
         {ESC + "\x0a"
                "x\r"},
         {{"x", 0}},
         ""},
        {"ESC later in the line is text", {"a" + ESC + "[b\r"}, {{"a" + ESC + "[b", -1}}, ""},
        {"ESC alone gives an empty line", {ESC + "\r"}, {{"", -1}}, ""},
        {"CR LF: the LF begins the next line", {"one\r\ntwo\r"}, {{"one", -1}, {"\ntwo", -1}}, ""},
        {"a code after an LF is text",
         {"\r\n" + ESC + "[x\r"},
         {{"", -1}, {"\n" + ESC + "[x", -1}},
         ""},
        {"only the first code counts",
         {ESC + "[" + ESC +
          "\x1b"
          "x\r"},
         {{ESC + "\x1b"
                 "x",
           81}},
         ""},
        {"a code split over two writes", {ESC, "[x\r"}, {{"x", 81}}, ""},
        {"a write of 0 bytes does nothing", {"ab", ""}, {}, "ab"},
        {"several lines and a rest", {"a\rb\rc"}, {{"a", -1}, {"b", -1}}, "c"},
        {"empty lines", {"\r\r"}, {{"", -1}, {"", -1}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pane for each case, so that held bytes do not leak into the next one.
        pane_under_test p;
        for (const auto& w : c.writes) p.write(w);
        EXPECT_EQ(p.lines, c.lines);
        EXPECT_EQ(p.held_text(), c.held);
    }
}

// Held and new bytes may add up to exactly 1000 before the CR and stay one line. If they would
// exceed that, as 900 + 200 do, the held part is shown first as its own line. Without a CR, 2500
// bytes give two pieces of 1000 and leave 500 held, while 1500 bytes that bring their CR stay
// whole.
TEST(LineAssembly, OverlongRunsAreShownInPiecesNeverDropped) {
    const std::string a900(900, 'a'), b200(200, 'b'), c600(600, 'c'), d600(600, 'd');
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::vector<shown> lines;
        std::string held;
    } cases[] = {
        {"held and new exactly fill the buffer",
         {std::string(500, 'x'), std::string(500, 'y') + "\r"},
         {{std::string(500, 'x') + std::string(500, 'y'), -1}},
         ""},
        {"held bytes that would overflow become a line of their own",
         {a900, b200 + "\r"},
         {{a900, -1}, {b200, -1}},
         ""},
        {"overflow without CR keeps the new bytes", {c600, d600}, {{c600, -1}}, d600},
        {"one write of 2500 bytes without CR",
         {std::string(2500, 'e')},
         {{std::string(1000, 'e'), -1}, {std::string(1000, 'e'), -1}},
         std::string(500, 'e')},
        {"a long line with its CR is one line",
         {std::string(1500, 'f') + "\r"},
         {{std::string(1500, 'f'), -1}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane_under_test p;
        for (const auto& w : c.writes) p.write(w);
        EXPECT_EQ(p.lines, c.lines);
        EXPECT_EQ(p.held_text(), c.held);
        EXPECT_LE(p.held_len, PartialLineSize);
    }
}

TEST(LineAssembly, PiecesOfAnOverlongRunDoNotSplitAUtf8Character) {
    pane_under_test p;
    // The 2-byte character would be bytes 1000 and 1001 of the run, so a piece of 1000 would split
    // it. The piece ends at 999 instead, and 502 bytes stay held.
    std::string run = std::string(999, 'a') + "\xc3\xa4" + std::string(500, 'b');
    p.write(run);
    // ASSERT rather than EXPECT, because the next line reads lines[0], which must exist.
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0].text, std::string(999, 'a'));
    EXPECT_EQ(p.held_text(), "\xc3\xa4" + std::string(500, 'b'));
}

// A BEL is counted in the write that brings it and held as a space, so completing the line later
// cannot count it again: the total goes from 1 to 2, not 3.
TEST(LineAssembly, BellsAreCountedOnceAndHeldOnesBecomeSpaces) {
    pane_under_test p;
    p.write("a\x07", true);
    EXPECT_EQ(p.bells, 1);
    EXPECT_EQ(p.held_text(), "a ");
    p.write("b\x07"
            "c\r",
            true);
    EXPECT_EQ(p.bells, 2);
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0].text, "a b c"); // the held part has its space already
}

TEST(LineAssembly, BellsOffLeaveBelInTheLineAndCountNothing) {
    pane_under_test p;
    p.write("a\x07", false);
    p.write("b\r", false);
    EXPECT_EQ(p.bells, 0);
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0].text, "a\x07"
                               "b");
}

// With bells off the BEL is held unchanged. The later write holds only a CR, so the one bell it
// counts comes from the held byte, which then shows as a space.
TEST(LineAssembly, BelHeldWhileBellsWereOffRingsWhenTheyAreOn) {
    pane_under_test p;
    p.write("a\x07", false);
    EXPECT_EQ(p.bells, 0);
    p.write("\r", true);
    EXPECT_EQ(p.bells, 1);
    EXPECT_EQ(p.lines[0].text, "a ");
}
