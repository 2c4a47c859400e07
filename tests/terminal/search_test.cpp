// Finding text in pane lines: letter case, UTF-8 and Latin-1, colour codes,
// and stepping from match to match up to both ends.
#include "search.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Letter case folds as the user's locale has it; the tests run in C.UTF-8
// and leave the C locale of program start behind them.
struct utf8_locale {
    // A constructor cannot stop a test with ASSERT, so the outcome is kept in ok for the test to
    // check. setlocale returns null, and changes nothing, where the system has no C.UTF-8.
    utf8_locale() { ok = setlocale(LC_ALL, "C.UTF-8") != nullptr; }
    // The locale belongs to the whole process. Restoring it in the destructor also covers a test
    // that an ASSERT ends early.
    ~utf8_locale() { setlocale(LC_ALL, "C"); }
    bool ok;
};

// Builds a fresh needle for each call and ignores what search_prepare returns. With an empty text
// search_line still runs and reports no match.
search_hit find(std::string_view line, std::string_view text) {
    search_needle n;
    search_prepare(n, text);
    return search_line(line, n);
}

// The callback through which search_step reads a line. ctx must be the vector that lines_of
// passed, and i must be a valid index, as operator[] does not check it. The view points into the
// vector's own string.
std::string_view line_of(const void* ctx, int32_t i) {
    return (*static_cast<const std::vector<std::string>*>(ctx))[static_cast<size_t>(i)];
}

// The result holds a pointer to v, not a copy, so v must be a named vector that outlives each
// search_step using it.
search_lines lines_of(const std::vector<std::string>& v) {
    return {static_cast<int32_t>(v.size()), line_of, &v};
}

} // namespace

TEST(SearchLine, FindsTheFirstMatchInAnyLetterCaseAndSaysWhichBytes) {
    // The object needs a name: an unnamed temporary would be destroyed at once and put the C
    // locale back before the first case ran.
    const utf8_locale locale;
    ASSERT_TRUE(locale.ok);
    struct Case {
        const char* what;
        // Built from a literal, so a zero byte would cut the text short. Literals are split where
        // a letter such as "e" or "B" follows a hex escape, which would otherwise take it as
        // another digit.
        std::string line;
        std::string text;
        // Offsets count bytes of the stored line, with end one past the match, and not bytes of
        // the typed text. Six typed UTF-8 bytes match the four Latin-1 bytes of "Gr\xFC\xDF" as 0
        // to 4. A colour code inside a match counts too: SIM, two code bytes and NOD give 0 to 8.
        int32_t start, end; // -1, -1: no match
    } cases[] = {
        {"exact", "Echo: abc", "abc", 6, 9},
        {"ASCII case both ways", "Welcome to SIMNOD", "simnod", 11, 17},
        {"typed in capitals", "welcome to simnod", "WELCOME", 0, 7},
        {"first of two matches", "ab ab", "AB", 0, 2},
        {"whole line", "x", "X", 0, 1},
        {"no match", "Welcome", "welcomes", -1, -1},
        {"text longer than the line", "ab", "abc", -1, -1},
        {"empty line", "", "a", -1, -1},
        {"UTF-8 capital finds UTF-8 small",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "GR\xC3\x9C", 0, 4},
        {"UTF-8 small finds UTF-8 capital", "\xC3\x84RGER", "\xC3\xA4rger", 0, 6},
        {"Latin-1 byte is its character",
         "Gr\xFC\xDF"
         "e",
         "gr\xC3\xBC\xC3\x9F", 0, 4},
        {"UTF-8 typed, Latin-1 capital stored",
         "\xDC"
         "BER",
         "\xC3\xBC"
         "ber",
         0, 4},
        {"Latin Extended-A",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xB9",
         0, 7},
        {"Cyrillic", "\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80", 0, 6},
        {"Greek", "\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x83", 0, 6},
        {"other characters by code point", "\xE2\x82\xAC 5", "\xE2\x82\xAC", 0, 3},
        {"an accent is not its base letter",
         "Gr\xC3\xBC"
         "n",
         "grun", -1, -1},
        {"a byte of a character is no match", "\xC3\xBC", "\xC3", -1, -1},
        {"invalid UTF-8 as Latin-1", "a\xC3(b", "\xC3\x83(", 1, 3},
        {"overlong form as Latin-1 bytes", "\xC0\xAF", "\xC3\xA0", 0, 1},
        {"colour code inside the match", "SIM\x1B\x1ENOD", "simnod", 0, 8},
        {"colour code before the match", "\x1B\x53Welcome", "welcome", 2, 9},
        {"colour byte is not text", "\x1B\x41x", "ax", -1, -1},
        {"match across a tab", "a\tb", "A\tB", 0, 3},
        {"final sigma finds capital sigma", "\xCE\xA3", "\xCF\x82", 0, 2},
        {"capital sigma finds final sigma", "\xCF\x82", "\xCE\xA3", 0, 2},
        {"final sigma finds sigma", "\xCF\x83", "\xCF\x82", 0, 2},
        {"word with final sigma in capitals", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3",
         "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82", 0, 10},
        {"Armenian", "\xD4\xB1\xD5\x80", "\xD5\xA1\xD5\xB0", 0, 4},
        {"Greek with breathing", "\xE1\xBC\x88", "\xE1\xBC\x80", 0, 3},
        {"Cyrillic beyond the basic letters", "\xD1\xA2", "\xD1\xA3", 0, 2},
        {"capital sharp s", "\xE1\xBA\x9E", "\xC3\x9F", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const search_hit h = find(c.line, c.text);
        EXPECT_EQ(h.start, c.start);
        EXPECT_EQ(h.end, c.end);
    }
}

TEST(SearchLine, EmptyTextIsNothingToLookFor) {
    search_needle n;
    EXPECT_FALSE(search_prepare(n, ""));
    EXPECT_EQ(search_line("abc", n).start, -1);
}

// The pairs rule out folding by one fixed distance: 0x41 goes up by 0x20, 0x139 by 1, and 0x178
// down to 0xFF. Signs between letters, such as 0xD7, stay as they are. Final sigma 0x3C2, though
// small already, folds to 0x3C3 so that all forms of sigma meet.
TEST(SearchLine, FoldsCapitalsOnlyToTheirOwnSmallLetters) {
    const utf8_locale locale;
    ASSERT_TRUE(locale.ok);
    const struct {
        char32_t in, out;
    } cases[] = {
        {U'A', U'a'},     {U'Z', U'z'},     {U'a', U'a'},     {U'@', U'@'},   {U'[', U'['},
        {0xC0, 0xE0},     {0xDE, 0xFE},     {0xD7, 0xD7},     {0xDF, 0xDF},   {0xFF, 0xFF},
        {0x100, 0x101},   {0x101, 0x101},   {0x139, 0x13A},   {0x13A, 0x13A}, {0x141, 0x142},
        {0x178, 0xFF},    {0x17D, 0x17E},   {0x391, 0x3B1},   {0x3A2, 0x3A2}, {0x410, 0x430},
        {0x401, 0x451},   {0x20AC, 0x20AC}, {0x3A3, 0x3C3},   {0x3C2, 0x3C3}, {0x3C3, 0x3C3},
        {0x531, 0x561},   {0x1F08, 0x1F00}, {0x462, 0x463},   {0x1E9E, 0xDF}, {0x212A, U'k'},
        {0x10A0, 0x2D00}, {0x24B6, 0x24D0}, {0x4E00, 0x4E00},
    };
    for (const auto& c : cases) {
        // The cast makes the trace show the code point as a decimal number, 0x391 as 913.
        SCOPED_TRACE(static_cast<unsigned>(c.in));
        EXPECT_EQ(search_fold(c.in), c.out);
    }
}

TEST(SearchLine, InTheCLocaleOnlyAsciiLettersFold) {
    // Set here rather than taken for granted, so the result does not depend on which tests ran
    // before.
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(search_fold(U'Q'), U'q');
    EXPECT_EQ(search_fold(0x3A3), 0x3A3u);
    EXPECT_EQ(search_fold(0xC0), 0xC0u);
}

TEST(SearchStep, StepsFromMatchToMatchAndStopsAtBothEnds) {
    // Matches are at 0, 2 and 4. The last line is a miss, so the newest match is not simply the
    // newest line.
    const std::vector<std::string> v = {"hit 0", "miss", "HIT 2", "miss", "hit 4", "miss"};
    const search_lines lines = lines_of(v);
    search_needle n;
    ASSERT_TRUE(search_prepare(n, "hit"));
    const struct {
        const char* what;
        int32_t from;
        search_direction dir;
        int32_t line;
    } cases[] = {
        {"newest match first", 6, search_direction::older, 4},
        {"older from a match", 4, search_direction::older, 2},
        {"older again", 2, search_direction::older, 0},
        {"past the oldest", 0, search_direction::older, -1},
        {"newer from the oldest", 0, search_direction::newer, 2},
        {"newer again", 2, search_direction::newer, 4},
        {"past the newest", 4, search_direction::newer, -1},
        {"from before the first line", -1, search_direction::newer, 0},
        {"far beyond the newest", 100, search_direction::older, 4},
        {"far before the oldest", -50, search_direction::newer, 0},
        {"older from before the first line", -1, search_direction::older, -1},
        {"newer from after the last line", 6, search_direction::newer, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const search_found f = search_step(lines, c.from, c.dir, n);
        EXPECT_EQ(f.line, c.line);
        // The hit is compared only when a line was found. Each matching line begins with "hit" in
        // some letter case, hence bytes 0 to 3.
        if (c.line >= 0) {
            EXPECT_EQ(f.hit.start, 0);
            EXPECT_EQ(f.hit.end, 3);
        }
    }
}

TEST(SearchStep, NoLinesOrNoMatchFindsNothing) {
    const std::vector<std::string> none;
    const std::vector<std::string> other = {"a", "b"};
    search_needle n;
    ASSERT_TRUE(search_prepare(n, "x"));
    // With a count of zero no line may be asked for, since line_of would index an empty vector.
    EXPECT_EQ(search_step(lines_of(none), 0, search_direction::older, n).line, -1);
    EXPECT_EQ(search_step(lines_of(none), -1, search_direction::newer, n).line, -1);
    // Starting at 2, one past the last line, makes the step go through both lines before it gives
    // up.
    EXPECT_EQ(search_step(lines_of(other), 2, search_direction::older, n).line, -1);
}
