// The login line and the running form of the trace options command, byte for byte.
#include "node_messages.h"

#include <gtest/gtest.h>
#include <string>

// Each formatter fills a caller's buffer and returns how many bytes it wrote, and the tests
// compare exactly that many bytes with the text wanted. The login line is user name, password and
// program name, each ended by CR, and an empty field keeps its CR so that the fields after it hold
// their places. The longest case counts 79 + 1 + 79 + 1 + 10 + 1 = 171 bytes.
TEST(NodeMessages, LoginLine) {
    struct Case {
        const char* name;
        std::string user, password, want;
    } cases[] = {
        {"user and password", "q8xyz", "secret", "q8xyz\rsecret\rZAVDorlink\r"},
        {"empty password", "q8xyz", "", "q8xyz\r\rZAVDorlink\r"},
        {"empty user name: the line begins with CR", "", "pw", "\rpw\rZAVDorlink\r"},
        {"both empty", "", "", "\r\rZAVDorlink\r"},
        {"the longest fields give 171 bytes", std::string(79, 'u'), std::string(79, 'p'),
         std::string(79, 'u') + "\r" + std::string(79, 'p') + "\rZAVDorlink\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[LoginLineSize];
        int n = format_login_line(buf, c.user.c_str(), c.password.c_str());
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.want);
    }
}

// The six values go out as unsigned hexadecimal without leading zeros, so -1 becomes ffffffff and
// INT32_MIN becomes 80000000. Port 16 is bit 15, hence 8000.
TEST(NodeMessages, TraceOptionsRunningForm) {
    struct Case {
        const char* name;
        std::int32_t v[6];
        std::string want;
    } cases[] = {
        {"ports 1 to 16 with the usual switches",
         {0xffff, 1, 1, 0, 1, 1},
         "\\\\\\\\ffff 1 1 0 1 1\r"},
        {"everything off", {0, 0, 0, 0, 0, 0}, "\\\\\\\\0 0 0 0 0 0\r"},
        {"port 16 alone", {0x8000, 1, 0, 0, 0, 0}, "\\\\\\\\8000 1 0 0 0 0\r"},
        {"bit 31 and a flag of -1",
         {INT32_MIN, -1, 1, 1, 1, 1},
         "\\\\\\\\80000000 ffffffff 1 1 1 1\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[TraceOptionsSize];
        int n = format_trace_options(buf, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.want);
        EXPECT_EQ(std::string(buf, 4), "\\\\\\\\"); // four 0x5C bytes
    }
}
