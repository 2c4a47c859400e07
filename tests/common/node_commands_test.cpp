// The login line and both forms of the trace options command, byte for byte.
#include "node_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

// Compares the bytes that login_line and trace_options_command write into a caller's buffer with
// the exact commands expected. Both return the length written, or -1 when the buffer is too small,
// and the tests build their strings from that length. The longest command of each kind is also
// tried with a buffer just too small for it.
TEST(NodeCommands, LoginLine) {
    struct Case {
        const char* name;
        std::string user, password, want;
    } cases[] = {
        {"user and password", "Q8ABC", "secret", "Q8ABC\rsecret\rZAVDorlink\r"},
        {"empty password", "Q8ABC", "", "Q8ABC\r\rZAVDorlink\r"},
        {"empty user name: the line begins with CR", "", "pw", "\rpw\rZAVDorlink\r"},
        {"both empty", "", "", "\r\rZAVDorlink\r"},
        {"the longest fields give 171 bytes", std::string(79, 'u'), std::string(79, 'p'),
         std::string(79, 'u') + "\r" + std::string(79, 'p') + "\rZAVDorlink\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[LOGIN_LINE_BYTES];
        const int n = login_line(buf, sizeof buf, c.user, c.password);
        // A -1 cast to size_t below would become a huge length, so the test has to stop here.
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.want);
    }
}

TEST(NodeCommands, ALoginLineThatDoesNotFitIsNotCut) {
    const std::string user(79, 'u'), password(79, 'p');
    char buf[172];
    // The two fields, the client name and three CRs make 79 + 1 + 79 + 1 + 10 + 1 = 171 bytes. The
    // buffer must be at least one byte larger than the line, so 172 is enough and 171 is refused.
    EXPECT_EQ(login_line(buf, sizeof buf, user, password), 171);
    EXPECT_EQ(login_line(buf, 171, user, password), -1);
}

TEST(NodeCommands, TraceOptionsInBothForms) {
    struct Case {
        const char* name;
        // The port mask, with port 16 as 0x8000, then five more values. Each is written as
        // unsigned 32-bit hex: 16 becomes 10, 255 becomes ff and -1 becomes ffffffff.
        trace_values v;
        bool connect_form;
        std::string want;
    } cases[] = {
        {"ports 1 to 16 with the usual switches",
         {0xffff, 1, 1, 0, 1, 1},
         false,
         "\\\\\\\\ffff 1 1 0 1 1\r"},
        {"the connect-time form adds 0 and 1",
         {0xffff, 1, 1, 0, 1, 1},
         true,
         "\\\\\\\\ffff 1 1 0 1 1 0 1\r"},
        {"everything off", {0, 0, 0, 0, 0, 0}, false, "\\\\\\\\0 0 0 0 0 0\r"},
        {"everything off, connect-time form",
         {0, 0, 0, 0, 0, 0},
         true,
         "\\\\\\\\0 0 0 0 0 0 0 1\r"},
        {"port 16 alone", {0x8000, 1, 0, 0, 0, 0}, false, "\\\\\\\\8000 1 0 0 0 0\r"},
        {"bit 31 alone", {INT32_MIN, 0, 0, 0, 0, 0}, false, "\\\\\\\\80000000 0 0 0 0 0\r"},
        {"bit 31 and a flag of -1",
         {INT32_MIN, -1, 1, 1, 1, 1},
         false,
         "\\\\\\\\80000000 ffffffff 1 1 1 1\r"},
        {"a mask and a flag of -1 from the settings file",
         {-1, -1, 1, 1, 0, 0},
         true,
         "\\\\\\\\ffffffff ffffffff 1 1 0 0 0 1\r"},
        {"lowercase hex without leading zeros, values in their order",
         {0x00ab00cd, 16, 255, 2, 10, 0x7fffffff},
         false,
         "\\\\\\\\ab00cd 10 ff 2 a 7fffffff\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[TRACE_OPTIONS_BYTES];
        const int n = trace_options_command(buf, sizeof buf, c.v, c.connect_form);
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.want);
        EXPECT_EQ(std::string(buf, 4), "\\\\\\\\"); // four 0x5C bytes
    }
}

TEST(NodeCommands, TheLongestCommandFitsAndAShortBufferGetsNone) {
    const trace_values all{-1, -1, -1, -1, -1, -1};
    char buf[TRACE_OPTIONS_BYTES];
    // Four backslashes, six values of eight digits, five blanks between them, the " 0 1" of the
    // connect-time form and the CR: 62 bytes. As with the login line, a buffer of just that size
    // is too small.
    EXPECT_EQ(trace_options_command(buf, sizeof buf, all, true), 4 + 6 * 8 + 5 + 4 + 1);
    EXPECT_EQ(trace_options_command(buf, 4 + 6 * 8 + 5 + 4 + 1, all, true), -1);
}
