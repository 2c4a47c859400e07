// A text file for sending: the refusals, the read, and the lines with every
// kind of line end.
#include "temp_dir.h"
#include "text_file.h"

#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each call of text_next_line takes one line off the front of the view. The view is passed by
// value, so the caller's own stays whole.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> got;
    std::string_view line;
    while (text_next_line(text, line)) got.emplace_back(line);
    return got;
}

TEST(TextFile, LineEndsBecomeLines) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string> lines;
    };
    // CR LF is a single end, while LF CR is two. In "a\r\r\nb" the first CR ends "a" and the CR LF
    // after it ends an empty line. An end at the very end of the text adds no further empty line.
    const Case cases[] = {
        {"empty file has no lines", "", {}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"last line without an end", "a\nb", {"a", "b"}},
        {"empty line kept (sent as a lone CR)", "a\n\nb\n", {"a", "", "b"}},
        {"empty lines with CR LF", "\r\n\r\n", {"", ""}},
        {"CR CR LF is an empty line between", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_of(c.text), c.lines);
        // The count must agree with the walk, since a progress display built on it would otherwise
        // be off.
        EXPECT_EQ(text_line_count(c.text), static_cast<int>(c.lines.size()));
    }
}

TEST(TextFile, RefusalsSayWhy) {
    // The length is given because a string built from the literal alone would stop at the NUL.
    const std::string nul("a\0b", 3);
    // The limit itself is still allowed, and one byte more is refused.
    const std::string big(TEXT_FILE_MAX + 1, 'x');
    const std::string just(TEXT_FILE_MAX, 'x');
    EXPECT_STREQ(text_file_refusal(nul), "it holds NUL bytes");
    EXPECT_STREQ(text_file_refusal(big), "it is over 1 MiB");
    EXPECT_EQ(text_file_refusal(just), nullptr);
    EXPECT_EQ(text_file_refusal("plain\n"), nullptr);
}

class TextFileRead : public ::testing::Test {
  protected:
    // An empty path means that there is no directory to write in. A fatal failure in SetUp keeps
    // the test body from running.
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    std::string write(const char* name, const std::string& text) {
        const std::string path = dir.path() + "/" + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        // The leading :: is needed, as this member function hides the system call of the same
        // name.
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        return path;
    }
    temp_dir dir;
    // One buffer serves every test of the fixture, so only the first len bytes belong to the
    // latest read.
    static inline std::array<char, TEXT_FILE_MAX> room;
    std::array<char, 128> reason{};
    std::size_t len = 0;
};

TEST_F(TextFileRead, ReadsAFileWhole) {
    const std::string p = write("ok.txt", "one\r\ntwo\n");
    ASSERT_TRUE(text_file_read(p.c_str(), room, len, reason));
    // Line ends are kept as they are in the file. Splitting into lines is left to text_next_line.
    EXPECT_EQ(std::string_view(room.data(), len), "one\r\ntwo\n");
}

TEST_F(TextFileRead, RefusesNulOversizeMissingAndFifo) {
    const std::string nul = write("nul.txt", std::string("a\0b\n", 4));
    EXPECT_FALSE(text_file_read(nul.c_str(), room, len, reason));
    EXPECT_STREQ(reason.data(), "it holds NUL bytes");
    const std::string big = write("big.txt", std::string(TEXT_FILE_MAX + 1, 'x'));
    EXPECT_FALSE(text_file_read(big.c_str(), room, len, reason));
    EXPECT_STREQ(reason.data(), "it is over 1 MiB");
    // A file of exactly the limit fills the buffer to its last byte and must still be read.
    const std::string exact = write("exact.txt", std::string(TEXT_FILE_MAX, 'x'));
    EXPECT_TRUE(text_file_read(exact.c_str(), room, len, reason));
    EXPECT_EQ(len, TEXT_FILE_MAX);
    const std::string missing = dir.path() + "/none.txt";
    EXPECT_FALSE(text_file_read(missing.c_str(), room, len, reason));
    // This is the system's own error text, unlike the other reasons.
    EXPECT_STREQ(reason.data(), "No such file or directory");
    const std::string fifo = dir.path() + "/fifo";
    // Opening a FIFO to read normally blocks until a writer comes, and none does here, so a plain
    // open would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(text_file_read(fifo.c_str(), room, len, reason)); // and does not wait
    EXPECT_STREQ(reason.data(), "it is not a regular file");
    // A directory can be opened for reading too, so it has to be turned away by its type.
    EXPECT_FALSE(text_file_read(dir.path().c_str(), room, len, reason));
    EXPECT_STREQ(reason.data(), "it is not a regular file");
}

} // namespace
