// ZAVDorlink started and closed twice on settings files with odd lines: what
// the node gets as trace options at each start, and what the file holds after
// both closes. One odd line used to make the whole file unreadable: all zeros
// went to the node and over the user's values, and every close left a new copy.
#include "fake_node.h"
#include "temp_dir.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string Backslashes = "\\\\\\\\";

// The settings file of `size` bytes: `text`, then a comment that fills it up.
std::string padded(const std::string& text, std::size_t size) {
    std::string s = text + "# ";
    s += std::string(size - s.size() - 1, 'x');
    return s + "\n";
}

TEST(OddSettingsLines, EachCostsNothingOverTwoStartsAndCloses) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    const std::string host = settings_with_host(std::to_string(node.port()));
    const std::string values = "PortMask=5\nMTX=1\nMONColour=1\n";
    struct Case {
        const char* name;
        std::string file;
        bool copied;     // a copy is kept beside it (lines in it are not read)
        bool saved;      // the closes save (false: the save is refused, the file stays)
        std::string err; // a part of the first start's standard error ("" for none)
    };
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" + host + values, false, true, ""},
        {"a key above the first group", "MTX=0\n" + host + values, true, true, "ignored line 1 "},
        {"a stray word", host + "hello there\n" + values, true, true, "ignored line 6 "},
        {"a remark after the group header", "[Session 1] ; mine" + host.substr(11) + values, false,
         true, ""},
        {"a line of NUL bytes", host + std::string(8, '\0') + "\n" + values, true, true,
         "ignored line 6 "},
        {"remarks after the numbers",
         host + "PortMask=5 # ports 1 and 3\nMTX=1 ; on\nMONColour=1\n", false, true, ""},
        {"a file at the size limit", padded(host + values, 1024 * 1024), false, false,
         "which the next start does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zav_app app(c.file);
        ASSERT_TRUE(app.ok());
        std::string saved;
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            if (start == 2) {
                ASSERT_TRUE(app.restart());
            }
            std::string sent;
            ASSERT_TRUE(connect_by_enter(app, node, &sent));
            EXPECT_EQ(sent, "q8abc\rpw\rZAVDorlink\r" + Backslashes + "5 1 0 0 1 0\r");
            app.close_window();
            ASSERT_EQ(app.wait_exit(), 0);
            const std::string err = app.program().err();
            if (start == 1 && !c.err.empty()) {
                EXPECT_NE(err.find(c.err), std::string::npos) << err;
            }
            if (c.err.empty()) {
                EXPECT_EQ(err.find("ZAVDorlink: "), std::string::npos) << err;
            }
            if (start == 1) saved = app.settings();
        }
        const std::string after = app.settings();
        EXPECT_EQ(after, saved) << "the second close writes what the first did";
        if (!c.saved) {
            EXPECT_EQ(after, c.file);
        }
        if (c.saved) {
            // The user's lines stay, odd ones included; the program's own keys follow.
            const std::string kept = c.file.substr(0, c.file.size() - values.size());
            EXPECT_EQ(after.substr(0, kept.size()), kept);
            EXPECT_NE(after.find("\nScrollwin=0,0\n"), std::string::npos) << after;
        }
        std::vector<std::string> want{".ZAVDorlink.ini"};
        if (c.copied) want.push_back(".ZAVDorlink.ini.unparsable");
        EXPECT_EQ(dir_entries(app.home().path()), want);
        if (c.copied) {
            EXPECT_EQ(read_file(app.settings_path() + ".unparsable"), c.file);
        }
    }
}

} // namespace
