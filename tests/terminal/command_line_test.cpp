// The command line: options, N, the problems that end the program, and the usage text.
#include "command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

command_line parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"dorlink"};
    argv.insert(argv.end(), args);
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(Cmdline, ArgumentsAreReadLeftToRightAndTheFirstProblemEndsTheReading) {
    using a = command_line_action;
    struct Case {
        const char* name;
        std::initializer_list<const char*> args;
        command_line_action action;
        int connect;         // with action run
        const char* problem; // with action error
    };
    const Case cases[] = {
        {"nothing", {}, a::run, -1, ""},
        {"-h", {"-h"}, a::help, -1, ""},
        {"--help", {"--help"}, a::help, -1, ""},
        {"-V", {"-V"}, a::version, -1, ""},
        {"--version", {"--version"}, a::version, -1, ""},
        {"help after -c N still helps", {"-c", "1", "-h"}, a::help, -1, ""},
        {"help ends the reading before a bad option", {"--help", "-x"}, a::help, -1, ""},
        {"version ends the reading too", {"-V", "--conect", "1"}, a::version, -1, ""},
        {"a bad option before help is an error",
         {"-x", "--help"},
         a::error,
         -1,
         "unknown option: \"-x\""},
        {"misspelt --connect was silently ignored",
         {"--conect", "1"},
         a::error,
         -1,
         "unknown option: \"--conect\""},
        {"-c alone", {"-c"}, a::error, -1, "option -c needs a host number"},
        {"--connect alone", {"--connect"}, a::error, -1, "option --connect needs a host number"},
        {"-c took -h as host 0",
         {"-c", "-h"},
         a::error,
         -1,
         "option -c: not a host number: \"-h\""},
        {"-c abc connected to host 0",
         {"-c", "abc"},
         a::error,
         -1,
         "option -c: not a host number: \"abc\""},
        {"blank and plus", {"-c", " +1"}, a::error, -1, "option -c: not a host number: \" +1\""},
        {"trailing text", {"-c", "3x"}, a::error, -1, "option -c: not a host number: \"3x\""},
        {"empty N", {"-c", ""}, a::error, -1, "option -c: not a host number: \"\""},
        {"a lone minus", {"-c", "-"}, a::error, -1, "option -c: not a host number: \"-\""},
        {"N beyond 32 bits",
         {"-c", "2147483648"},
         a::error,
         -1,
         "option -c: not a host number: \"2147483648\""},
        {"largest N", {"-c", "2147483647"}, a::run, 2147483647, ""},
        {"negative N connects nowhere", {"-c", "-1"}, a::run, -1, ""},
        {"a huge negative N connects nowhere", {"-c", "-99999999999999"}, a::run, -1, ""},
        {"minus zero is host 0", {"-c", "-0"}, a::run, 0, ""},
        {"leading zeros", {"-c", "007"}, a::run, 7, ""},
        {"N out of range is passed on", {"-c", "7"}, a::run, 7, ""},
        {"the last -c counts", {"-c", "1", "-c", "0"}, a::run, 0, ""},
        {"--connect", {"--connect", "2"}, a::run, 2, ""},
        {"-c N then a bad option", {"-c", "1", "-x"}, a::error, -1, "unknown option: \"-x\""},
        {"options match whole", {"-cx", "1"}, a::error, -1, "unknown option: \"-cx\""},
        {"options match case", {"-C", "1"}, a::error, -1, "unknown option: \"-C\""},
        {"no abbreviations", {"--conn", "1"}, a::error, -1, "unknown option: \"--conn\""},
        {"a word that is no option", {"node"}, a::error, -1, "unknown option: \"node\""},
        {"the problem stays one line", {"-x\ny"}, a::error, -1, "unknown option: \"-x?y\""},
        {"no escape sequence or direction mark from an argument",
         {"-x\x1b]0;T\x07\xe2\x80\xae"},
         a::error,
         -1,
         "unknown option: \"-x?]0;T??\""},
        {"-c with a bad N then help",
         {"-c", "x", "-h"},
         a::error,
         -1,
         "option -c: not a host number: \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const command_line r = parse(c.args);
        EXPECT_EQ(r.action, c.action);
        if (c.action == a::run) {
            EXPECT_EQ(r.connect_index, c.connect);
        }
        if (c.action == a::error) {
            EXPECT_STREQ(r.problem, c.problem);
        }
    }
}

TEST(Cmdline, UsageTextListsEveryOption) {
    EXPECT_STREQ(USAGE_TEXT, "Usage: dorlink [-c N | --view FILE | -h | -V]\n"
                             "  -c N, --connect N  auto-connect to host N\n"
                             "  --view FILE        show a session log, with no connection\n"
                             "  -h, --help         print this help and exit\n"
                             "  -V, --version      print the version and exit");
}

TEST(Cmdline, ViewTakesTheNextArgumentAsTheLogFile) {
    using a = command_line_action;
    const struct {
        const char* name;
        std::initializer_list<const char*> args;
        command_line_action action;
        const char* file;    // with action run; nullptr: no log viewed
        const char* problem; // with action error
    } cases[] = {
        {"no --view", {"-c", "1"}, a::run, nullptr, ""},
        {"--view FILE", {"--view", "a.log"}, a::run, "a.log", ""},
        {"the file may look like an option", {"--view", "-c"}, a::run, "-c", ""},
        {"the last --view counts", {"--view", "a.log", "--view", "b.log"}, a::run, "b.log", ""},
        {"-c -1 connects nowhere beside it", {"-c", "-1", "--view", "a.log"}, a::run, "a.log", ""},
        {"--view alone", {"--view"}, a::error, nullptr, "option --view needs a file name"},
        {"no abbreviation", {"--vie", "a.log"}, a::error, nullptr, "unknown option: \"--vie\""},
        {"a connection beside it",
         {"--view", "a.log", "-c", "0"},
         a::error,
         nullptr,
         "options -c and --view exclude each other"},
        {"help still helps", {"--view", "a.log", "-h"}, a::help, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const command_line r = parse(c.args);
        EXPECT_EQ(r.action, c.action);
        if (c.action == a::run) {
            if (c.file)
                EXPECT_STREQ(r.view_file, c.file);
            else
                EXPECT_EQ(r.view_file, nullptr);
        }
        if (c.action == a::error) {
            EXPECT_STREQ(r.problem, c.problem);
        }
    }
}
