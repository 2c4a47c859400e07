// The entry's history, browsed with Up and Down as in dorlink.
#include "history.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class History : public ::testing::Test {
  protected:
    void SetUp() override { history_reset(); }
    void TearDown() override { history_reset(); }
    std::string up(std::string_view now = "") {
        std::string_view shown;
        return history_up(now, shown) ? std::string(shown) : "<none>";
    }
    std::string down() {
        std::string_view shown;
        return history_down(shown) ? std::string(shown) : "<none>";
    }
};

} // namespace

TEST_F(History, EmptyHistoryChangesNothing) {
    EXPECT_EQ(up("typed"), "<none>");
    EXPECT_EQ(down(), "<none>");
}

TEST_F(History, UpTwiceAndDownTwiceGiveBackTheTypedText) {
    history_add("one");
    history_add("two");
    // The text given on the first step up is saved. The empty text passed by the next call does
    // not replace it, so the way down ends at x.
    EXPECT_EQ(up("x"), "two");
    EXPECT_EQ(up(), "one");
    EXPECT_EQ(down(), "two");
    EXPECT_EQ(down(), "x");
    EXPECT_EQ(down(), "<none>");
}

TEST_F(History, UpStaysAtTheOldestLine) {
    for (const char* l : {"a", "b", "c"}) history_add(l);
    const char* expected[] = {"c", "b", "a", "a", "a"};
    for (const char* e : expected) EXPECT_EQ(up(), e);
}

TEST_F(History, EnterEndsBrowsingAndRepeatsAreKept) {
    history_add("same");
    history_add("same");
    EXPECT_EQ(history_count(), 2);
    EXPECT_EQ(up(), "same");
    history_add(""); // Enter on an empty entry: nothing stored, browsing ends
    EXPECT_EQ(history_count(), 2);
    EXPECT_EQ(down(), "<none>");
}

TEST_F(History, TheHundredAndFirstLineDropsTheOldest) {
    for (int i = 1; i <= 101; ++i) history_add("line " + std::to_string(i));
    EXPECT_EQ(history_count(), 100);
    std::string last;
    // 120 steps exceed the 100 stored lines, so the walk surely ends at the oldest.
    for (int i = 0; i < 120; ++i) last = up();
    EXPECT_EQ(last, "line 2");
}

TEST_F(History, AnOverlongLineIsKeptCutWithoutSplittingACharacter) {
    // After these letters the first 2-byte character would end at exactly HistoryLineSize bytes;
    // it is expected to be dropped whole.
    std::string line(HistoryLineSize - 2, 'a');
    line += "\xc3\xa9\xc3\xa9"; // two 2-byte characters across the cut
    history_add(line);
    std::string got = up();
    EXPECT_EQ(got.size(), static_cast<std::size_t>(HistoryLineSize - 2));
    EXPECT_EQ(got, std::string(HistoryLineSize - 2, 'a'));
}
