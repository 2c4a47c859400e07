// The panes' storage sized by the setting Scrollback: the rings keep the
// newest lines whole and in order whatever their lengths, give way by count
// and by the text store, take 100,000 lines within their memory bound, and
// go back to 500 lines at a reset.
#include "../support/pane_rings.h"
#include "../support/terminal_state.h"
#include "colours.h"
#include "panes.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

class Scrollback : public terminal_state_test {
  protected:
    // Stores `text` as one line of the output pane.
    void add_line(const std::string& text) {
        append_out(text.data(), static_cast<int32_t>(text.size()), pair_attr(PAIR_WHITE));
        append_out("\n", 1, pair_attr(PAIR_WHITE));
        model.push_back(text);
    }
    // The ring holds the newest lines of the model, each with its own text,
    // and at least as many as the limits allow.
    void expect_newest(const char* when) {
        SCOPED_TRACE(when);
        ASSERT_LE(out_sbuf_count, pane_lines);
        ASSERT_LE(static_cast<size_t>(out_sbuf_count), model.size());
        const size_t first = model.size() - static_cast<size_t>(out_sbuf_count);
        for (int32_t i = 0; i < out_sbuf_count; i++)
            ASSERT_EQ(line_text(out_ring_line(i)), model[first + static_cast<size_t>(i)])
                << "line " << i << " of " << out_sbuf_count;
        // What must still be there: the newest lines up to the count, as far
        // as their text fits the store with room for one unused end.
        const size_t store = std::max<size_t>(
            static_cast<size_t>(pane_lines) * STORE_BYTES_PER_LINE, STORE_BYTES_MIN);
        size_t bytes = 0, fit = 0;
        for (size_t k = model.size(); k > 0 && fit < static_cast<size_t>(pane_lines); k--) {
            bytes += model[k - 1].size();
            if (bytes + LINE_BYTES > store) break;
            fit++;
        }
        EXPECT_GE(static_cast<size_t>(out_sbuf_count), fit);
    }
    std::deque<std::string> model;
};

// Deterministic line lengths from 0 to 511.
struct lengths {
    uint64_t s = 7;
    size_t next(size_t high) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<size_t>(s >> 33) % (high + 1);
    }
};

std::string line_of(size_t n, size_t len) {
    std::string s = std::to_string(n) + ":";
    while (s.size() < len) s += static_cast<char>('a' + s.size() % 26);
    s.resize(len);
    return s;
}

TEST_F(Scrollback, SettingIsBroughtIntoRange) {
    const struct {
        int32_t value, lines;
    } cases[] = {{500, 500},       {100, 100},       {99, 100},
                 {0, 100},         {-5, 100},        {20000, 20000},
                 {100000, 100000}, {100001, 100000}, {2147483647, 100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(scrollback_clamp(c.value), c.lines);
        ASSERT_TRUE(panes_size(c.value));
        EXPECT_EQ(pane_lines, c.lines);
        EXPECT_EQ(out_sbuf_count, 0);
    }
}

TEST_F(Scrollback, LinesOfEveryLengthStayWholeAndInOrderAsTheStoreWraps) {
    for (int32_t size : {100, 500, 1000, 5000}) {
        dorlink_reset_all();
        model.clear();
        ASSERT_TRUE(panes_size(size));
        lengths len;
        for (size_t n = 0; n < 30000; n++) {
            // Mostly short lines, now and then a run of long ones.
            const size_t high = (n / 1000) % 3 == 0 ? LINE_BYTES - 1 : 120;
            add_line(line_of(n, len.next(high)));
            if (n % 997 == 0) expect_newest(("size " + std::to_string(size)).c_str());
            if (HasFatalFailure()) return;
        }
        expect_newest(("size " + std::to_string(size) + " at the end").c_str());
    }
}

TEST_F(Scrollback, EmptyLinesAmongFullOnesKeepTheirPlaces) {
    ASSERT_TRUE(panes_size(100));
    for (size_t n = 0; n < 5000; n++) {
        add_line(n % 3 == 0 ? std::string() : line_of(n, n % 2 ? LINE_BYTES - 1 : 7));
        if (n % 101 == 0) expect_newest("mixed");
        if (HasFatalFailure()) return;
    }
}

TEST_F(Scrollback, TheDefaultStillKeeps500LinesOf511Bytes) {
    for (size_t n = 0; n < 1700; n++) add_line(line_of(n, LINE_BYTES - 1));
    EXPECT_EQ(pane_lines, PANE_LINES);
    EXPECT_EQ(out_sbuf_count, PANE_LINES);
    expect_newest("full lines");
}

TEST_F(Scrollback, HundredThousandLinesOfTypicalTextStayUnder16MBForBothPanes) {
    ASSERT_TRUE(panes_size(SCROLLBACK_MAX));
    EXPECT_LT(panes_memory(), size_t{16} * 1000 * 1000);
    lengths len;
    // Lines of 10 to 100 characters, 55 on the average.
    for (size_t n = 0; n < 250000; n++) add_line(line_of(n, 10 + len.next(90)));
    EXPECT_EQ(out_sbuf_count, SCROLLBACK_MAX);
    expect_newest("typical");
}

TEST_F(Scrollback, ResetGoesBackTo500Lines) {
    ASSERT_TRUE(panes_size(20000));
    for (size_t n = 0; n < 600; n++) add_line(line_of(n, 20));
    EXPECT_EQ(out_sbuf_count, 600);
    dorlink_reset_all();
    EXPECT_EQ(pane_lines, PANE_LINES);
    EXPECT_EQ(scrollback_lines, PANE_LINES);
    EXPECT_EQ(out_sbuf_count, 0);
    model.clear();
    for (size_t n = 0; n < 600; n++) add_line(line_of(n, 20));
    EXPECT_EQ(out_sbuf_count, PANE_LINES);
    expect_newest("after the reset");
}

} // namespace
