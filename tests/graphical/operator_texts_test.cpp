// The texts that ZAVDorlink makes for the operator's comforts, without a
// display: the window title with its notices, the Macros menu's labels and
// the time before a pane's line.
#include "line_times.h"
#include "macros.h"
#include "title_notice.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

// Compares three text formatters with the exact strings they should write into buffers the caller
// provides: a window title built around a base text, a macro label and a clock time. Most checks
// loop over a table of cases, with a trace or the input value naming the row that failed. The
// tests share only the constant base title; the time test also changes the process's time zone and
// puts it back.
const char* Base = "Dorlink Version 1.0.0.32 - Connected to 127.0.0.1";

TEST(WindowTitle, CountLeadsProgressFollowsAndNeitherShowsWhenThereIsNone) {
    struct Case {
        const char* name;
        int count;
        const char* progress;
        std::string expect;
    } cases[] = {
        {"plain", 0, "", Base},
        {"no progress text at all", 0, nullptr, Base},
        {"one new line", 1, "", std::string("(1 new) ") + Base},
        {"progress", 0, "Sending a.txt: 45 of 120 lines",
         std::string(Base) + " - Sending a.txt: 45 of 120 lines"},
        {"both", 12, "Sending a.txt: 1 of 2 lines",
         std::string("(12 new) ") + Base + " - Sending a.txt: 1 of 2 lines"},
        {"a negative count shows nothing", -3, "", Base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[ShownTitleSize];
        format_window_title(out, Base, c.count, c.progress);
        EXPECT_EQ(std::string(out), c.expect);
    }
}

TEST(WindowTitle, AnOverlongTitleIsCutToItsBufferAndEnded) {
    char out[16];
    // Filled with x, the buffer holds no zero byte by chance, so the comparison ends where it
    // should only if the formatter writes the terminator itself.
    std::memset(out, 'x', sizeof out);
    format_window_title(out, Base, 5, "Sending");
    // Eight characters of count and blank plus the seven of "Dorlink" make 15, and the terminator
    // takes the 16th byte.
    EXPECT_EQ(std::string(out), "(5 new) Dorlink");
}

TEST(MacroLabel, ShowsTheFirstLineCutByCharactersNeverInsideOne) {
    const std::string forty(40, 'a');
    // 39 ASCII letters and a two-byte letter: 40 characters, 41 bytes.
    const std::string wide = std::string(39, 'b') + "\xc3\xa9";
    struct Case {
        const char* name;
        int n;
        std::string text;
        std::string expect;
    } cases[] = {
        {"empty", 3, "", "3: (empty)"},
        {"one line", 1, "BT", "1: BT"},
        {"the first of several lines", 12, "CQ CQ\nde %CALL\nK", "12: CQ CQ"},
        {"a blank first line is still a line", 2, "\nK", "2: "},
        {"forty characters stand whole", 4, forty, "4: " + forty},
        {"the forty-first is cut with an ellipsis", 5, forty + "z\nnext",
         "5: " + forty + "\xe2\x80\xa6"},
        {"a two-byte fortieth character stands whole", 6, wide + "c",
         "6: " + wide + "\xe2\x80\xa6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char label[MacroLabelSize];
        format_macro_label(label, c.n, c.text);
        EXPECT_EQ(std::string(label), c.expect);
    }
}

TEST(LineTime, IsTheLocalHourAndMinuteAndABlank) {
    const char* old = std::getenv("TZ");
    // Copied, because the setenv below may invalidate the string that getenv returned.
    std::string saved = old ? old : "";
    // With a zero offset the expected texts follow from the seconds alone: 5 * 60 + 59 is 00:05,
    // the odd seconds dropped.
    setenv("TZ", "UTC0", 1);
    tzset();
    struct Case {
        std::time_t t;
        const char* expect;
    } cases[] = {{0, "00:00 "},
                 {5 * 60 + 59, "00:05 "},
                 {23 * 3600 + 59 * 60 + 59, "23:59 "},
                 {1798761600 + 13 * 3600 + 7 * 60, "13:07 "}};
    for (const Case& c : cases) {
        char out[LineTimeLength + 1];
        format_line_time(out, c.t);
        EXPECT_STREQ(out, c.expect) << c.t;
    }
    // Tests the pointer, not the copy: an unset TZ and an empty one both leave the copy empty, but
    // must be restored differently.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
