// Pane storage without a terminal: line assembly, colour codes, the ring.
#include "../support/terminal_state.h"
#include "client.h"
#include "colours.h"
#include "pane_rings.h"
#include "panes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The length goes along explicitly, so text cut with a string_view length needs no terminating
// zero.
void out(std::string_view s, attr_t a = pair_attr(PAIR_WHITE)) {
    append_out(s.data(), static_cast<int32_t>(s.size()), a);
}

// Reads the unfinished line by its length, which is what marks its end.
std::string partial() {
    return std::string(out_part, static_cast<size_t>(out_part_len));
}

using ColourCodes = terminal_state_test;
using PaneStorage = terminal_state_test;
using RedrawRange = terminal_state_test;

} // namespace

TEST_F(ColourCodes, EachBandMapsToItsAttribute) {
    struct Case {
        int b;
        attr_t expect;
    };
    // Both ends of each band are listed, so a limit that moves by one fails here. For example 49
    // is plain red and 50 bold red, and from 90 up to 255 everything is magenta.
    const Case cases[] = {
        {0, pair_attr(PAIR_WHITE)},      {9, pair_attr(PAIR_WHITE)},
        {10, pair_attr(PAIR_CYAN)},      {13, pair_attr(PAIR_CYAN)},
        {14, pair_attr(PAIR_GREEN)},     {29, pair_attr(PAIR_GREEN)},
        {30, pair_attr(PAIR_RED)},       {49, pair_attr(PAIR_RED)},
        {50, pair_attr(PAIR_RED, true)}, {69, pair_attr(PAIR_RED, true)},
        {70, pair_attr(PAIR_YELLOW)},    {89, pair_attr(PAIR_YELLOW)},
        {90, pair_attr(PAIR_MAGENTA)},   {255, pair_attr(PAIR_MAGENTA)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        EXPECT_EQ(colour_code_attr(static_cast<unsigned char>(c.b)), c.expect);
    }
}

// CR and LF each end a line by themselves, so the pair yields "abc" and then an empty line. "def"
// has no line end yet and waits as the partial line.
TEST_F(PaneStorage, CrLfEndsTwoLinesTheSecondEmpty) {
    out("abc\r\ndef");
    ASSERT_EQ(out_sbuf_count, 2);
    EXPECT_EQ(line_text(out_ring_line(0)), "abc");
    EXPECT_EQ(out_ring_line(1).len, 0);
    EXPECT_EQ(partial(), "def");
}

// An ESC without its index byte is not held over to the next call, unlike a multibyte character
// cut across two calls. The x that follows is therefore stored as text and not taken as a colour.
TEST_F(PaneStorage, EscAsLastByteIsLostAndTheNextByteIsText) {
    const attr_t start = pair_attr(PAIR_YELLOW);
    out("ab\x1b", start);
    EXPECT_EQ(partial(), "ab");
    EXPECT_EQ(out_part_cur, start);
    out("x\n");
    ASSERT_EQ(out_sbuf_count, 1);
    EXPECT_EQ(line_text(out_ring_line(0)), "abx");
}

TEST_F(PaneStorage, EscThenCrIsAColourCodeNotALineEnd) {
    // The byte after ESC is taken as the index before it is looked at as a line end. CR is 13,
    // which lies in the cyan band of 10 to 13, and both bytes stay in the stored text so that a
    // redraw can repeat the colour.
    out(std::string_view("a\x1b\rb", 4));
    EXPECT_EQ(out_sbuf_count, 0);
    EXPECT_EQ(partial(), std::string("a\x1b\rb", 4));
    EXPECT_EQ(out_part_cur, pair_attr(PAIR_CYAN));
}

// Bytes from 128 on were dropped, so that "Grüße" showed as "Gre".
TEST_F(PaneStorage, ControlBytesAndDelAreDroppedHighBytesAreCharacters) {
    // The tab stays, while BEL and DEL vanish. The stray 0x80 is a C1 control and becomes a
    // question mark, the pair c3 a9 is valid UTF-8 and is kept, and 0xff is read as Latin-1 and
    // stored as c3 bf. The literal is split because a hex escape would swallow a following d or e.
    out(std::string_view("a\tb\ac\x7f"
                         "d\x80\xc3\xa9\xff"
                         "e\n"));
    ASSERT_EQ(out_sbuf_count, 1);
    EXPECT_EQ(line_text(out_ring_line(0)), "a\tbcd?\xc3\xa9\xc3\xbf"
                                           "e");
}

TEST_F(PaneStorage, OverlongLineIsCutTo511Bytes) {
    out(std::string(600, 'x') + "\n");
    // The 89 bytes beyond the limit are dropped and do not start a second line.
    ASSERT_EQ(out_sbuf_count, 1);
    EXPECT_EQ(out_ring_line(0).len, 511);
    EXPECT_EQ(line_text(out_ring_line(0)), std::string(511, 'x'));
}

TEST_F(PaneStorage, ColourCodeIsStoredOnlyWhileBothBytesFit) {
    struct Case {
        int before;  // printable bytes already in the partial line
        bool stored; // whether ESC and its index byte enter the line
    };
    // A code takes two bytes: 509 + 2 = 511 still fits, 510 + 2 does not. Half a code must not be
    // stored, because a redraw would pair the ESC with the wrong byte or with none.
    const Case cases[] = {{508, true}, {509, true}, {510, false}, {511, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        panes_reset();
        out(std::string(static_cast<size_t>(c.before), 'x'));
        out(std::string_view("\x1b\x1e", 2)); // 30: red
        // The colour takes effect even when its bytes find no room, so text after the cut is still
        // drawn in it.
        EXPECT_EQ(out_part_cur, pair_attr(PAIR_RED));
        EXPECT_EQ(out_part_len, c.stored ? c.before + 2 : c.before);
        out("\n");
        const pane_text l = out_ring_line(0);
        EXPECT_LE(l.len, 511);
        if (c.stored) {
            EXPECT_EQ(l.text[c.before], '\x1b');
        }
    }
}

TEST_F(PaneStorage, RingKeepsTheNewest500Lines) {
    for (int i = 1; i <= 501; i++) out("line " + std::to_string(i) + "\n");
    EXPECT_EQ(out_sbuf_count, 500);
    EXPECT_EQ(out_sbuf_head, 1);
    EXPECT_EQ(line_text(out_ring_line(0)), "line 2");
    EXPECT_EQ(line_text(out_ring_line(499)), "line 501");
}

TEST_F(PaneStorage, LineStartAttributeFollowsColourCodesWithinACall) {
    // A line that begins after a colour code in the same call starts in that
    // code's attribute; a line begun at the start of a call in the call's.
    out(std::string_view("one\x1b\x0e\ntwo\n", 10), pair_attr(PAIR_YELLOW));
    out("three\n", pair_attr(PAIR_CYAN, true));
    ASSERT_EQ(out_sbuf_count, 3);
    // The code stands after "one", so the first line keeps the yellow of its call. Index 14 is
    // green, which the second line takes over. The third begins with a new call, whose own
    // attribute replaces the green.
    EXPECT_EQ(out_ring_line(0).attr, pair_attr(PAIR_YELLOW));
    EXPECT_EQ(out_ring_line(1).attr, pair_attr(PAIR_GREEN));
    EXPECT_EQ(out_ring_line(2).attr, pair_attr(PAIR_CYAN, true));
}

TEST_F(PaneStorage, PartialLineKeepsTheAttributeItBeganIn) {
    out("abc", pair_attr(PAIR_RED));
    out("def\n", pair_attr(PAIR_GREEN));
    ASSERT_EQ(out_sbuf_count, 1);
    EXPECT_EQ(line_text(out_ring_line(0)), "abcdef");
    // The attribute is fixed by the first text of the line. The later call finishes the line
    // without changing how it starts.
    EXPECT_EQ(out_ring_line(0).attr, pair_attr(PAIR_RED));
}

TEST_F(PaneStorage, EmptyCallChangesNothing) {
    out("ab", pair_attr(PAIR_RED));
    // The pointer is valid in both calls, so the length alone makes them do nothing. Neither the
    // current attribute nor the partial line may change.
    append_out("zz", 0, pair_attr(PAIR_GREEN));
    append_out("zz", -5, pair_attr(PAIR_GREEN));
    EXPECT_EQ(out_part_cur, pair_attr(PAIR_RED));
    EXPECT_EQ(partial(), "ab");
}

TEST_F(PaneStorage, TextIsStoredWhileScrolledBack) {
    out("a\n");
    out_scroll = 1;
    out("b\nc\n");
    EXPECT_EQ(out_sbuf_count, 3);
    // The offset is not moved by arriving lines, although the ring grows from one line to three.
    EXPECT_EQ(out_scroll, 1);
}

TEST_F(PaneStorage, HiddenMonitorPaneStoresNothing) {
    append_mon("one\n", 4, pair_attr(PAIR_GREEN));
    mon_visible = 0;
    // Neither the complete line nor the unfinished "part" may be kept. A leftover would be glued
    // to the front of "two" once the pane is shown again.
    append_mon("hidden\npart", 11, pair_attr(PAIR_GREEN));
    EXPECT_EQ(mon_sbuf_count, 1);
    EXPECT_EQ(mon_part_len, 0);
    mon_visible = 1;
    append_mon("two\n", 4, pair_attr(PAIR_GREEN));
    ASSERT_EQ(mon_sbuf_count, 2);
    // With two lines the ring has not wrapped, so the slot number equals the order of arrival.
    EXPECT_EQ(std::string(mon_sbuf[1].text, static_cast<size_t>(mon_sbuf[1].len)), "two");
    EXPECT_EQ(out_sbuf_count, 0);
}

TEST_F(RedrawRange, SelectsLinesByCountEndingAtTheOffset) {
    struct Case {
        int count, rows, scroll, first, last;
    };
    const Case cases[] = {
        {0, 10, 0, 0, -1},   // empty ring: nothing
        {3, 10, 0, 0, 2},    // fewer lines than rows
        {30, 10, 0, 20, 29}, // live
        {30, 10, 5, 15, 24}, // scrolled back
        {30, 10, 29, 0, 0},  // at the oldest line
        {500, 9, 499, 0, 0}, {10, 10, 0, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.rows << "/" << c.scroll);
        // The last line is count - 1 - scroll, and the first lies rows - 1 before it but not below
        // 0. With 30 lines, 10 rows and offset 5 that is 24 and 15. An empty ring gives last = -1,
        // so a loop from first to last does not run.
        const redraw_range r = scrl_line_range(c.count, c.rows, c.scroll);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
    }
}
