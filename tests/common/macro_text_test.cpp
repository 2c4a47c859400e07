// Macro text: the settings escapes both ways, the variables, and the lines.
#include "macro_text.h"

#include <array>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the steps a macro's text goes through: escaping to and from its settings form, filling in
// the % variables, and splitting into lines. Escaping and expanding write into the caller's array
// and report a length, so the tests compare exactly that many bytes. Arrays too small for the
// result are tried too: escaping then stops early, while macro_expand returns false.
struct EscapeCase {
    const char* name;
    std::string_view value;
    std::string_view escaped;
};

constexpr EscapeCase escape_cases[] = {
    {"plain text", "hello", "hello"},
    {"lines joined by \\n", "one\ntwo", "one\\ntwo"},
    {"backslash doubled", "a\\b", "a\\\\b"},
    {"leading blanks as \\s", "  x y", "\\s\\sx y"},
    {"leading tab as \\t", "\tx", "\\tx"},
    {"carriage return", "a\rb", "a\\rb"},
    {"blank after a line feed is not leading", "a\n b", "a\\n b"},
    {"empty", "", ""},
};

TEST(MacroText, EscapeAndUnescapeRoundTrip) {
    std::array<char, 256> out;
    std::array<char, 256> back;
    for (const EscapeCase& c : escape_cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = settings_escape(c.value, out);
        EXPECT_EQ(std::string_view(out.data(), n), c.escaped);
        // Starts from the expected text, not from out, so a wrong escape does not upset this half
        // as well.
        const std::size_t m = settings_unescape(c.escaped, back);
        EXPECT_EQ(std::string_view(back.data(), m), c.value);
    }
}

TEST(MacroText, UnknownEscapeAndTrailingBackslashStay) {
    std::array<char, 64> out;
    EXPECT_EQ(std::string_view(out.data(), settings_unescape("a\\qb\\", out)), "a\\qb\\");
}

TEST(MacroText, EscapeIsNeverCutInsideAPair) {
    std::array<char, 4> out; // room for 3 bytes
    // The value is a, b, one backslash and c. The backslash needs two bytes, but after "ab" just
    // one of the three is left, so the output ends there.
    EXPECT_EQ(std::string_view(out.data(), settings_escape("ab\\c", out)), "ab");
}

struct ExpandCase {
    const char* name;
    std::string_view text;
    std::string_view expanded;
};

// Variable names count only in capitals, so %call stays. In "%%CALL" the first two signs become
// one percent sign and CALL is then plain text; the result is not searched again for variables.
constexpr ExpandCase expand_cases[] = {
    {"call", "de %CALL k", "de N0CALL-2 k"},
    {"date", "%DATE", "2026-03-07"},
    {"time with leading zeros", "at %TIME.", "at 09:05."},
    {"percent sign", "100%%", "100%"},
    {"lone percent stays", "50% off %", "50% off %"},
    {"unknown variable stays", "%FOO %call", "%FOO %call"},
    {"double percent before a name", "%%CALL", "%CALL"},
    {"several lines", "%CALL\n%DATE %TIME", "N0CALL-2\n2026-03-07 09:05"},
};

std::tm sample_time() {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026.
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    return t;
}

TEST(MacroText, VariablesFilledIn) {
    std::array<char, 256> out;
    const std::tm t = sample_time();
    for (const ExpandCase& c : expand_cases) {
        SCOPED_TRACE(c.name);
        std::size_t len = 0;
        EXPECT_TRUE(macro_expand(c.text, "N0CALL-2", t, out, len));
        EXPECT_EQ(std::string_view(out.data(), len), c.expanded);
    }
}

TEST(MacroText, ExpandThatDoesNotFitSaysSo) {
    std::array<char, 8> out;
    std::size_t len = 0;
    // The whole result, "N0CALL N0CALL", is 13 bytes long and the array has 8.
    EXPECT_FALSE(macro_expand("%CALL %CALL", "N0CALL", sample_time(), out, len));
    EXPECT_LT(len, out.size());
    EXPECT_EQ(out[len], '\0');
}

TEST(MacroText, LinesOfAMacro) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string> lines;
    };
    // A line feed ends a line rather than parting two: "\n" gives one empty line, "abc\n" one line
    // and "" none.
    const Case cases[] = {
        {"empty macro has no lines", "", {}},
        {"one line", "abc", {"abc"}},
        {"trailing line feed adds no line", "abc\n", {"abc"}},
        {"blank line kept", "a\n\nb", {"a", "", "b"}},
        {"only a line feed is one empty line", "\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        std::string_view rest = c.text, line;
        while (macro_next_line(rest, line)) got.emplace_back(line);
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(macro_line_count(c.text), static_cast<int>(c.lines.size()));
    }
}

} // namespace
