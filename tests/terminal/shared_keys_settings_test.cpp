// dorlink's settings reader and writer with the keys shared with the
// graphical client: Highlight=, Macro1= to Macro12=, Timestamps=.
#include "../support/temp_dir.h"
#include "../support/terminal_state.h"
#include "../support/test_files.h"
#include <gtest/gtest.h>

#include <string>

#include "client.h"
#include "ports.h"
#include "reset_all.h"
#include "settings.h"

namespace {

// A negative length from format_config becomes "(overflow)", so a text that does not fit the
// buffer fails the comparison readably instead of being cast to a huge size_t.
std::string saved_text() {
    static char buf[CONFIG_TEXT_BYTES];
    int len = format_config(buf, sizeof buf);
    return len < 0 ? "(overflow)" : std::string(buf, static_cast<size_t>(len));
}

class SharedKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(home.path().empty());
        dorlink_reset_all();
    }
    // The file has to be in place before load_config reads it. Client and port state are reset
    // first, so a second load in the same test does not start from the values of the one before.
    void load(const std::string& text) {
        write_file(home.path() + "/.ZAVDorlink.ini", text);
        client_reset_state();
        ports_reset();
        load_config();
    }
    temp_home home{"dorlink-shared-keys"};
};

// Saved text is compared with this byte for byte, so the order and values of the keys matter. No
// other section follows, so keys appended to it still belong to [Session 1].
const std::string base = "[Session 1]\nMTX=1\nMCOM=1\nMonNODES=0\nMONColour=1\nPortMask=65535\n"
                         "MUIONLY=1\nMonPorts=1\n";

TEST_F(SharedKeys, ReadFromSessionOneAndWrittenBackAsRead) {
    const std::string keys = "Highlight=N0CALL, net\n"
                             "Macro1=de %CALL\\nk\n"
                             "Macro12=\\sback\\\\slash\n"
                             "Timestamps=1\n";
    load(base + keys + "\n[Other]\nMacro2=not this one\n");
    EXPECT_STREQ(shared_keys.highlight.data(), "N0CALL, net");
    EXPECT_EQ(session_macro(shared_keys, 1), "de %CALL\nk");
    EXPECT_EQ(session_macro(shared_keys, 12), " back\\slash");
    EXPECT_EQ(session_macro(shared_keys, 2), "");
    EXPECT_TRUE(shared_keys.timestamps);
    EXPECT_EQ(saved_text(), base + keys);
}

TEST_F(SharedKeys, DefaultsAreNotWrittenAndAFileWithoutThemSavesAsBefore) {
    load(base + "Highlight=\nMacro3=\nTimestamps=0\n");
    EXPECT_EQ(saved_text(), base);
    load(base);
    EXPECT_EQ(saved_text(), base);
}

TEST_F(SharedKeys, LongestMacroReadsWholeAndTheWholeSetFits) {
    // Every character escaped, every macro full: lines of over 2,000 bytes.
    const std::string text(MACRO_BYTES - 1, '\\');
    // Each backslash doubles, so a macro value takes 2 * (MACRO_BYTES - 1) bytes in the file.
    std::string escaped;
    for (char c : text) escaped += std::string("\\") + c;
    std::string keys;
    for (int n = 1; n <= MACRO_COUNT; ++n)
        keys += "Macro" + std::to_string(n) + "=" + escaped + "\n";
    load(base + keys);
    for (int n = 1; n <= MACRO_COUNT; ++n) EXPECT_EQ(session_macro(shared_keys, n), text) << n;
    EXPECT_EQ(saved_text(), base + keys);
}

TEST_F(SharedKeys, ResetForgetsThem) {
    load(base + "Macro1=x\nTimestamps=1\nHighlight=a\n");
    // Non-default values were loaded first, so the checks below cannot pass on untouched state.
    settings_reset();
    EXPECT_EQ(session_macro(shared_keys, 1), "");
    EXPECT_FALSE(shared_keys.timestamps);
    EXPECT_STREQ(shared_keys.highlight.data(), "");
}

} // namespace
