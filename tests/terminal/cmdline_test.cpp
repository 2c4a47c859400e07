// The command line: options, N and the usage text.
#include "cmdline.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Checks the command line reader by table: each row holds arguments and the action, number, file
// or message they must give. parse() puts a program name in front, as main receives it, and every
// row goes through it in a fresh call. A field of the result is compared only for the action that
// gives it a meaning. The arguments are string literals, so pointers to them stay good after the
// vector in parse() is gone.
cmdline parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"dorlink"};
    argv.insert(argv.end(), args);
    return parse_cmdline(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(Cmdline, ArgumentsAreReadLeftToRight) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> args;
        bool help;
        int connect;
    };
    const Case cases[] = {
        {"nothing", {}, false, -1},
        {"-h", {"-h"}, true, -1},
        {"--help", {"--help"}, true, -1},
        {"help after -c N still helps", {"-c", "1", "-h"}, true, 1},
        {"-c alone is ignored", {"-c"}, false, -1},
        {"-c takes -h as N", {"-c", "-h"}, false, 0},
        {"N without digits is 0", {"-c", "abc"}, false, 0},
        {"negative N connects nowhere", {"-c", "-1"}, false, -1},
        {"N out of range is passed on", {"-c", "7"}, false, 7},
        {"the last -c counts", {"-c", "1", "-c", "0"}, false, 0},
        {"--connect", {"--connect", "2"}, false, 2},
        {"blanks and sign", {"-c", "  +3x"}, false, 3},
        {"unknown option", {"-x"}, false, -1},
        {"options match whole", {"-cx", "1"}, false, -1},
        {"options match case", {"-C", "1"}, false, -1},
        {"no abbreviations", {"--conn", "1", "--he"}, false, -1},
        {"N is skipped", {"-c", "--help"}, false, 0},
        {"trailing -c keeps the earlier N", {"-c", "2", "-c"}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cmdline r = parse(c.args);
        EXPECT_EQ(r.help, c.help);
        if (!c.help) {
            EXPECT_EQ(r.connect_index, c.connect);
        }
    }
}

TEST(Cmdline, UsageText) {
    // The text has no line feed at its end.
    EXPECT_STREQ(USAGE_TEXT, "Usage: dorlink [-c N]\n  -c N  auto-connect to host N");
}

TEST(Cmdline, ViewTakesTheNextArgumentAsTheLogFile) {
    const struct {
        const char* name;
        std::initializer_list<const char*> args;
        const char* file; // nullptr: no log viewed
    } cases[] = {
        {"no --view", {"-c", "1"}, nullptr},
        {"--view FILE", {"--view", "a.log"}, "a.log"},
        {"the file may look like an option", {"--view", "-c"}, "-c"},
        {"the last --view counts", {"--view", "a.log", "--view", "b.log"}, "b.log"},
        {"--view at the end is ignored", {"--view"}, nullptr},
        {"no abbreviation", {"--vie", "a.log"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cmdline r = parse(c.args);
        if (c.file)
            EXPECT_STREQ(r.view_file, c.file);
        else
            EXPECT_EQ(r.view_file, nullptr);
    }
}
