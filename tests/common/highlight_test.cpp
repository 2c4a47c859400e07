// The highlight matcher: whole words, letter case, SSIDs, word edges, colour
// codes between letters, the list's blanks and the user name.
#include "highlight.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

// Checks whether highlight_match accepts or refuses a line after highlight_set has been given a
// word list and a user name. In the table-driven test all cases share one highlight_words object,
// so each highlight_set has to replace the words of the case before. The other tests also read the
// stored count: after a reset, with more words than there is room for, and with repeats.
struct Case {
    const char* name;
    std::string_view list;
    // Counts as one more word beside the list. An SSID on it is left out of the comparison, so
    // N0CALL-3 finds both N0CALL-9 and a bare N0CALL.
    std::string_view user;
    std::string_view line;
    bool match;
};

// A colour code is the ESC byte and the one byte after it, and both are passed over. In
// "Q\x1b\x02N0CALL" the Q is still the letter before the word, so nothing matches; in
// "\x1bQN0CALL" the Q belongs to the code and the word stands free. The literal split before CALL
// keeps \x03 from taking C and A as further hex digits.
constexpr Case cases[] = {
    {"plain word", "net", "", "the net starts at eight", true},
    {"word at the line's start", "net", "", "net starts", true},
    {"word at the line's end", "net", "", "join the net", true},
    {"word is the whole line", "net", "", "net", true},
    {"inside a longer word is not a match", "net", "", "the network", false},
    {"after letters is not a match", "net", "", "cabinet", false},
    {"digits are word letters too", "net", "", "net2 and 2net", false},
    {"punctuation is an edge", "net", "", "(net), net.", true},
    {"letter case does not count", "NeT", "", "the NET and", true},
    {"user name is a word", "", "N0CALL", "N0CALL de Q1AA", true},
    {"user name folded", "", "n0call", "hello N0CALL", true},
    {"callsign with an SSID", "", "N0CALL", "N0CALL-7 > Q1AA", true},
    {"callsign with a two-digit SSID", "", "N0CALL", "from n0call-15:", true},
    {"callsign followed by a letter", "", "N0CALL", "N0CALLX connected", false},
    {"callsign prefixed by a letter", "", "N0CALL", "QN0CALL connected", false},
    {"user name with its SSID matches any SSID", "", "N0CALL-3", "N0CALL-9 calls", true},
    {"user name with its SSID matches none", "", "N0CALL-3", "Hello N0CALL", true},
    {"user name with its SSID keeps its edges", "", "N0CALL-3", "N0CALLS", false},
    {"blanks around commas trimmed", " foo ,  bar ,baz ", "", "a bar b", true},
    {"last word of the list", " foo ,  bar ,baz ", "", "baz", true},
    {"empty items passed over", ",,foo,,", "", "foo", true},
    {"no words, no match", "", "", "anything at all", false},
    {"blank list, no match", " , ", "", "a , b", false},
    {"colour code between letters", "", "N0CALL",
     "N0\x1b\x03"
     "CALL here",
     true},
    {"colour code before the word", "", "N0CALL", "\x1b\x02N0CALL", true},
    {"colour code after the word", "", "N0CALL", "N0CALL\x1b\x01-1", true},
    {"colour code does not make an edge", "", "N0CALL", "Q\x1b\x02N0CALL", false},
    {"colour index byte is no letter", "", "N0CALL", "\x1bQN0CALL", true},
    {"UTF-8 letters are word letters", "net", "", "\xc3\xa9net", false},
    {"UTF-8 punctuation-free neighbour after", "net", "", "net\xc3\xa9", false},
    {"word with a blank inside", "good morning", "", "a Good Morning all", true},
    {"partial word at the line's end", "netter", "", "the nett", false},
    {"second occurrence after a near miss", "net", "", "nets and net", true},
};

TEST(Highlight, MatchesWholeWordsCaseAndSsid) {
    highlight_words h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        highlight_set(h, c.list, c.user);
        EXPECT_EQ(highlight_match(h, c.line), c.match);
    }
}

TEST(Highlight, ResetLeavesNoWords) {
    highlight_words h;
    highlight_set(h, "foo", "N0CALL");
    highlight_reset(h);
    EXPECT_FALSE(highlight_match(h, "foo N0CALL"));
    EXPECT_EQ(h.count, 0);
}

TEST(Highlight, TooManyOrTooLongWordsAreLeftOutNotOverrun) {
    highlight_words h;
    std::string list;
    for (int i = 0; i < HIGHLIGHT_WORDS + 5; ++i) list += "w" + std::to_string(i) + "x,";
    list += std::string(HIGHLIGHT_WORD_BYTES, 'a');
    highlight_set(h, list, "");
    // The list offers HIGHLIGHT_WORDS + 6 items; the count stops at the limit, and w0x, the first,
    // is still found.
    EXPECT_EQ(h.count, HIGHLIGHT_WORDS);
    EXPECT_TRUE(highlight_match(h, "w0x"));
    EXPECT_FALSE(highlight_match(h, std::string(HIGHLIGHT_WORD_BYTES, 'a')));
}

TEST(Highlight, SameWordTwiceIsKeptOnce) {
    highlight_words h;
    // Letter case and SSID do not make a word different, so all three end up as a single entry.
    highlight_set(h, "N0CALL, n0call-5", "N0CALL");
    EXPECT_EQ(h.count, 1);
}

} // namespace
