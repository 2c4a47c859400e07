// The history of entered lines: storing, browsing with Up and Down, the ring
// of 100 and its slot size.
#include "entry_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// dorlink's slots hold a line of 511 bytes, ZAVDorlink's one of 4095.
using terminal_history = entry_history<512>;
using graphical_history = entry_history<4096>;

template <std::size_t N>
std::string up(entry_history<N>& h, std::string_view now = "") {
    std::string_view shown;
    return history_up(h, now, shown) ? std::string(shown) : "<none>";
}

template <std::size_t N>
std::string down(entry_history<N>& h) {
    std::string_view shown;
    return history_down(h, shown) ? std::string(shown) : "<none>";
}

// One step of a browsing script: store a line, press Up (with the text being
// typed) or Down, or end browsing without storing; `want` is what Up or Down
// shows, "<none>" when it changes nothing.
struct step {
    enum { add, up, down, end } op;
    const char* text;
    const char* want;
};

} // namespace

TEST(EntryHistory, BrowsingScripts) {
    struct Case {
        const char* name;
        std::vector<step> steps;
        int32_t count, pos;
    } cases[] = {
        {"an empty history changes nothing",
         {{step::up, "typed", "<none>"}, {step::down, "", "<none>"}},
         0,
         -1},
        {"up twice and down twice give back the typed text",
         {{step::add, "one", ""},
          {step::add, "two", ""},
          {step::up, "x", "two"},
          {step::up, "", "one"},
          {step::down, "", "two"},
          {step::down, "", "x"},
          {step::down, "", "<none>"}},
         2,
         -1},
        {"up stays at the oldest line",
         {{step::add, "a", ""},
          {step::add, "b", ""},
          {step::add, "c", ""},
          {step::up, "", "c"},
          {step::up, "", "b"},
          {step::up, "", "a"},
          {step::up, "", "a"},
          {step::up, "", "a"}},
         3,
         2},
        {"repeats are stored and a store ends browsing",
         {{step::add, "same", ""},
          {step::add, "same", ""},
          {step::up, "", "same"},
          {step::add, "", ""},
          {step::down, "", "<none>"}},
         2,
         -1},
        {"the text kept at the first up is not replaced by a later up",
         {{step::add, "one", ""},
          {step::up, "typed", "one"},
          {step::up, "edited", "one"},
          {step::down, "", "typed"}},
         1,
         -1},
        {"a line kept out of the history ends browsing",
         {{step::add, "one", ""},
          {step::up, "", "one"},
          {step::end, "", ""},
          {step::down, "", "<none>"}},
         1,
         -1},
    };
    auto h = std::make_unique<graphical_history>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history_reset(*h);
        for (size_t i = 0; i < c.steps.size(); i++) {
            SCOPED_TRACE(i);
            const step& s = c.steps[i];
            switch (s.op) {
            case step::add: history_add(*h, s.text); break;
            case step::up: EXPECT_EQ(up(*h, s.text), s.want); break;
            case step::down: EXPECT_EQ(down(*h), s.want); break;
            case step::end: history_end_browsing(*h); break;
            }
        }
        EXPECT_EQ(h->count, c.count);
        EXPECT_EQ(h->pos, c.pos);
    }
}

TEST(EntryHistory, TheHundredAndFirstLineOverwritesTheOldest) {
    auto h = std::make_unique<terminal_history>();
    history_add(*h, "same");
    history_add(*h, "same");
    for (int i = 3; i <= 101; i++) history_add(*h, "line " + std::to_string(i));
    EXPECT_EQ(h->count, 100);
    EXPECT_EQ(h->head, 1);
    // The oldest left is the second "same"; the very first was overwritten.
    std::string last;
    for (int i = 0; i < 120; i++) last = up(*h);
    EXPECT_EQ(last, "same");
    EXPECT_EQ(down(*h), "line 3");
    // Slot (head - 1 - p) mod 100 holds the line at position p, NUL-terminated.
    EXPECT_STREQ(h->buf[(h->head + HISTORY_LINES - 1) % HISTORY_LINES], "line 101");
    EXPECT_EQ(history_line(*h, 0), "line 101");
}

TEST(EntryHistory, ALineAsLongAsASlotHoldsComesBackWhole) {
    auto t = std::make_unique<terminal_history>();
    history_add(*t, std::string(511, 'z'));
    EXPECT_EQ(up(*t), std::string(511, 'z'));

    auto g = std::make_unique<graphical_history>();
    std::string line(4096 - 2, 'a');
    line += "\xc3\xa9\xc3\xa9"; // two 2-byte characters across the cut
    history_add(*g, line);
    EXPECT_EQ(up(*g), std::string(4096 - 2, 'a')) << "cut without splitting a character";
    // The text being typed is kept with the same cut.
    EXPECT_EQ(down(*g), "");
    EXPECT_EQ(up(*g, line), std::string(4096 - 2, 'a'));
    EXPECT_EQ(down(*g), std::string(4096 - 2, 'a'));
}

TEST(EntryHistory, ResetEmptiesEverySlot) {
    auto h = std::make_unique<terminal_history>();
    history_add(*h, "secret");
    (void)up(*h, "typed");
    history_reset(*h);
    EXPECT_EQ(h->count, 0);
    EXPECT_EQ(h->head, 0);
    EXPECT_EQ(h->pos, -1);
    EXPECT_STREQ(h->buf[0], "");
    EXPECT_STREQ(h->save, "");
    EXPECT_EQ(up(*h), "<none>");
}
