// ZAVDorlink's settings reader and exit save with the keys shared with
// dorlink: Highlight=, Macro1= to Macro12=, Timestamps=.
#include "graphical_state.h"
#include "settings.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Runs small settings texts through ReadConfig and format_exit_save and checks both directions:
// values arrive decoded in the process-wide SharedKeys, and the saved text holds them encoded
// again. Each test starts from reset state and its own temporary home, where the ini file is
// written before ReadConfig is called. The save works on text handed to it, so the tests that save
// pass the content a second time.
class SharedKeysSettings : public GraphicalState {
  protected:
    void SetUp() override {
        GraphicalState::SetUp();
        ASSERT_FALSE(home.path().empty());
    }
    std::string ini() const { return home.file(".ZAVDorlink.ini"); }
    void write_ini(std::string_view content) const { ASSERT_TRUE(write_file(ini(), content)); }
    temp_home home;
};

// Saves as the exit does, from `text`, and returns the new text.
std::string exit_save_of(std::string_view text) {
    static char out[SettingsFileMax + 65536];
    std::size_t len = 0;
    EXPECT_TRUE(format_exit_save(text, out, len));
    return std::string(out, len);
}

TEST_F(SharedKeysSettings, ReadAsDorlinkWritesThemAndKeptByTheExitSave) {
    // The compiler halves the backslashes first: Macro12 stands in the file as \sback\\slash and
    // reads back as a space followed by back\slash.
    const std::string file = "[Session 1]\n"
                             "Highlight=N0CALL, net\n"
                             "Macro1=de %CALL\\nk\n"
                             "Macro12=\\sback\\\\slash\n"
                             "Timestamps=1\n"
                             "[Host1]\nMacro2=not this one\n";
    write_ini(file);
    ReadConfig();
    EXPECT_STREQ(SharedKeys.highlight.data(), "N0CALL, net");
    EXPECT_EQ(session_macro(SharedKeys, 1), "de %CALL\nk");
    EXPECT_EQ(session_macro(SharedKeys, 12), " back\\slash");
    // Macro2 stands only under [Host1], so the session's own slot has to stay empty.
    EXPECT_EQ(session_macro(SharedKeys, 2), "");
    EXPECT_TRUE(SharedKeys.timestamps);
    const std::string saved = exit_save_of(file);
    for (const char* line :
         {"\nHighlight=N0CALL, net\n", "\nMacro1=de %CALL\\nk\n", "\nMacro12=\\sback\\\\slash\n",
          "\nTimestamps=1\n", "\nMacro2=not this one\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    EXPECT_EQ(saved.find("Macro3"), std::string::npos);
}

TEST_F(SharedKeysSettings, DefaultsAreAddedNeverButKeptUpToDateWhereTheFileHasThem) {
    write_ini("[Session 1]\nTimestamps=1\nMacro4=x\n");
    ReadConfig();
    SharedKeys.timestamps = false;
    // The array counts from 0 and the keys from 1, so index 3 is Macro4.
    SharedKeys.macros[3][0] = '\0';
    const std::string saved = exit_save_of("[Session 1]\nTimestamps=1\nMacro4=x\n");
    EXPECT_NE(saved.find("\nTimestamps=0\n"), std::string::npos);
    EXPECT_NE(saved.find("\nMacro4=\n"), std::string::npos);
    EXPECT_EQ(saved.find("Highlight"), std::string::npos);
    // The needle also matches Macro10 to Macro12, so one check covers four keys.
    EXPECT_EQ(saved.find("Macro1"), std::string::npos);
}

TEST_F(SharedKeysSettings, ResetForgetsThem) {
    write_ini("[Session 1]\nMacro1=x\nTimestamps=1\nHighlight=a\n");
    ReadConfig();
    // The read before this fills all three values; otherwise the checks could pass on defaults
    // alone.
    settings_reset();
    EXPECT_EQ(session_macro(SharedKeys, 1), "");
    EXPECT_FALSE(SharedKeys.timestamps);
    EXPECT_STREQ(SharedKeys.highlight.data(), "");
}

} // namespace
