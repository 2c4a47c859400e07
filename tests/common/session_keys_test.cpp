// The shared keys of "[Session 1]": read with their escapes, written back as
// read, and marked default when they are so that a save leaves them out.
#include "session_keys.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

// The return value says whether the key was one of the shared ones. Macro numbers run from 1 to 12
// and must be written without a leading zero.
TEST(SessionKeys, ReadKeysAndLeaveOthers) {
    session_keys k;
    session_keys_reset(k);
    struct Case {
        const char* name;
        std::string_view key, value;
        bool taken;
    };
    // The doubled backslashes are C++ spelling: the value holds a backslash and an n, which is
    // stored as a newline. A leading space is written as \s, and %CALL is stored as it stands.
    const Case cases[] = {
        {"highlight", "Highlight", "N0CALL, net", true},
        {"macro 1", "Macro1", "de %CALL\\nk", true},
        {"macro 12", "Macro12", "\\sindented", true},
        {"macro 13 is no key", "Macro13", "x", false},
        {"macro 0 is no key", "Macro0", "x", false},
        {"macro with a leading zero is no key", "Macro01", "x", false},
        {"timestamps", "Timestamps", "1", true},
        {"another key", "MTX", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(session_keys_take(k, c.key, c.value), c.taken);
    }
    EXPECT_STREQ(k.highlight.data(), "N0CALL, net");
    EXPECT_EQ(session_macro(k, 1), "de %CALL\nk");
    EXPECT_EQ(session_macro(k, 12), " indented");
    // A macro that was not set and a number out of range both read as empty text.
    EXPECT_EQ(session_macro(k, 2), "");
    EXPECT_EQ(session_macro(k, 13), "");
    EXPECT_TRUE(k.timestamps);
}

// The number at the start of the value decides, and anything but zero is on. Text after it is
// ignored, and a value with no number, such as "yes", is off.
TEST(SessionKeys, TimestampsReadAsANumber) {
    session_keys k;
    const std::pair<std::string_view, bool> cases[] = {
        {"1", true}, {"0", false},  {"", false},      {"yes", false},
        {"2", true}, {"00", false}, {"1 # on", true},
    };
    for (const auto& [value, on] : cases) {
        SCOPED_TRACE(std::string(value));
        // Without the reset, a value that failed to switch the flag off could pass on what the
        // case before had left.
        session_keys_reset(k);
        session_keys_take(k, "Timestamps", value);
        EXPECT_EQ(k.timestamps, on);
    }
}

TEST(SessionKeys, DefaultsAreMarkedAndValuesEscaped) {
    session_keys k;
    session_keys_reset(k);
    std::array<session_key_line, SESSION_KEY_COUNT> lines;
    // The order is fixed: Highlight at 0, each macro at its own number, Timestamps at 13.
    session_keys_lines(k, lines);
    for (const session_key_line& l : lines) {
        SCOPED_TRACE(l.key.data());
        EXPECT_TRUE(l.is_default);
    }
    EXPECT_STREQ(lines[0].key.data(), "Highlight");
    EXPECT_STREQ(lines[12].key.data(), "Macro12");
    EXPECT_STREQ(lines[13].key.data(), "Timestamps");

    // The value holds an escaped backslash and an escaped newline, and both must come back in the
    // same spelling. Only the two changed keys lose their default mark.
    session_keys_take(k, "Macro3", "a\\\\b\\nc");
    k.timestamps = true;
    session_keys_lines(k, lines);
    EXPECT_FALSE(lines[3].is_default);
    EXPECT_STREQ(lines[3].value.data(), "a\\\\b\\nc");
    EXPECT_TRUE(lines[2].is_default);
    EXPECT_FALSE(lines[13].is_default);
    EXPECT_STREQ(lines[13].value.data(), "1");
}

TEST(SessionKeys, LongestMacroSurvivesTheRoundTrip) {
    session_keys k;
    session_keys_reset(k);
    // Every byte escaped: the written value is twice as long.
    const std::string text(MACRO_BYTES - 1, '\n');
    // Two bytes for each of MACRO_BYTES - 1 characters, with room left for a closing NUL.
    std::array<char, 2 * MACRO_BYTES> escaped;
    const std::size_t n = settings_escape(text, escaped);
    ASSERT_EQ(n, 2 * (MACRO_BYTES - 1));
    session_keys_take(k, "Macro5", std::string_view(escaped.data(), n));
    EXPECT_EQ(session_macro(k, 5), text);
    std::array<session_key_line, SESSION_KEY_COUNT> lines;
    session_keys_lines(k, lines);
    // The view built from data() ends at the first NUL, so this also checks that the longest value
    // is terminated.
    EXPECT_EQ(std::string_view(lines[5].value.data()), std::string_view(escaped.data(), n));
}

} // namespace
