// The pacing of a long send: lines go to the queue only while it is under
// half full, none is ever refused, progress counts what was handed over, and
// a stop hands over no new line.
#include "paced_send.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A send queue of `capacity` bytes that a node drains at its own pace.
struct fake_queue {
    explicit fake_queue(std::size_t cap, std::size_t already = 0)
        : capacity(cap), queued(already) {}
    std::size_t capacity;
    std::size_t queued;
    std::vector<std::string> lines; // in the order handed over
    int refused = 0;
};

bool hand(void* context, std::string_view line) {
    auto& q = *static_cast<fake_queue*>(context);
    if (q.queued + line.size() + 1 > q.capacity) {
        ++q.refused;
        return false;
    }
    q.queued += line.size() + 1;
    q.lines.emplace_back(line);
    return true;
}

paced_step feed(paced_send& p, fake_queue& q) {
    return paced_feed(p, q.queued, q.capacity, hand, &q);
}

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the bulletin\n";
    return text;
}

TEST(PacedSend, FeedsOnlyWhileUnderHalfFull) {
    struct Case {
        const char* name;
        std::size_t queued_before;
        int lines_handed; // of "aaaaaaaaa" lines, 10 bytes each with the CR
    };
    const Case cases[] = {
        {"empty queue fills to half", 0, 5},
        {"just under half takes one more", 49, 1},
        {"at half takes none", 50, 0},
        {"over half takes none", 80, 0},
    };
    const std::string text = "aaaaaaaaa\naaaaaaaaa\naaaaaaaaa\naaaaaaaaa\naaaaaaaaa\n"
                             "aaaaaaaaa\naaaaaaaaa\naaaaaaaaa\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paced_send p{};
        paced_start(p, text, "bulletin.txt");
        fake_queue q(100, c.queued_before);
        EXPECT_EQ(feed(p, q), paced_step::waiting);
        EXPECT_EQ(p.handed, c.lines_handed);
        EXPECT_EQ(static_cast<int>(q.lines.size()), c.lines_handed);
    }
}

TEST(PacedSend, SlowNodeGetsEveryLineOnceInOrderNoneRefused) {
    const std::string text = numbered_lines(3000);
    paced_send p{};
    paced_start(p, text, "long.txt");
    fake_queue q(4096);
    paced_step step = paced_step::waiting;
    // The node reads 30 bytes between feeds: far slower than the feed.
    for (int round = 0; round < 100000 && step == paced_step::waiting; ++round) {
        step = feed(p, q);
        q.queued = q.queued > 30 ? q.queued - 30 : 0;
    }
    EXPECT_EQ(step, paced_step::done);
    EXPECT_EQ(q.refused, 0);
    ASSERT_EQ(q.lines.size(), 3000u);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(q.lines[i], "line " + std::to_string(i) + " of the bulletin");
    EXPECT_EQ(p.handed, 3000);
    EXPECT_FALSE(p.active);
}

TEST(PacedSend, ProgressCountsLinesHandedOver) {
    paced_send p{};
    paced_start(p, "a\n\nc\nd\n", "note.txt");
    std::array<char, 128> out;
    paced_progress(p, out);
    EXPECT_STREQ(out.data(), "Sending note.txt: 0 of 4 lines");
    fake_queue q(8); // half: 4 bytes; 2 + 1 bytes are under it, 5 are not
    EXPECT_EQ(feed(p, q), paced_step::waiting);
    paced_progress(p, out);
    EXPECT_STREQ(out.data(), "Sending note.txt: 3 of 4 lines");
    EXPECT_EQ(q.lines, (std::vector<std::string>{"a", "", "c"}));
    q.queued = 0;
    EXPECT_EQ(feed(p, q), paced_step::done);
    EXPECT_EQ(paced_progress(p, out), 0u);
    EXPECT_STREQ(out.data(), "");
}

TEST(PacedSend, StopHandsNoNewLine) {
    paced_send p{};
    const std::string text = numbered_lines(20);
    paced_start(p, text, "x");
    fake_queue q(64);
    EXPECT_EQ(feed(p, q), paced_step::waiting);
    const std::size_t before = q.lines.size();
    paced_stop(p);
    q.queued = 0;
    EXPECT_EQ(feed(p, q), paced_step::idle);
    EXPECT_EQ(q.lines.size(), before);
    std::array<char, 64> out;
    EXPECT_EQ(paced_progress(p, out), 0u);
}

TEST(PacedSend, EmptyTextSendsNothing) {
    paced_send p{};
    paced_start(p, "", "empty");
    EXPECT_FALSE(p.active);
    fake_queue q(64);
    EXPECT_EQ(feed(p, q), paced_step::idle);
    EXPECT_TRUE(q.lines.empty());
}

TEST(PacedSend, LongLineWaitsForRoomAndOneTooLongStops) {
    paced_send p{};
    const std::string text = "short\n" + std::string(70, 'L') + "\n";
    paced_start(p, text, "x");
    fake_queue q(100);
    // "short" goes; the 71-byte line does not fit beside 6 bytes until the
    // queue empties.
    q.queued = 40;
    EXPECT_EQ(feed(p, q), paced_step::waiting);
    EXPECT_EQ(p.handed, 1);
    EXPECT_EQ(feed(p, q), paced_step::waiting);
    EXPECT_EQ(p.handed, 1);
    q.queued = 0;
    EXPECT_EQ(feed(p, q), paced_step::done);
    EXPECT_EQ(q.refused, 0);

    const std::string too_long(100, 'x'); // 101 bytes with its CR
    paced_start(p, too_long, "x");
    q = fake_queue(100);
    EXPECT_EQ(feed(p, q), paced_step::refused);
    EXPECT_FALSE(p.active);
    EXPECT_EQ(q.refused, 0);
}

TEST(PacedSend, NameIsCutToFit) {
    paced_send p{};
    const std::string name(PACED_NAME_BYTES + 50, 'n');
    paced_start(p, "a\n", name);
    EXPECT_EQ(std::string_view(p.name.data()).size(), PACED_NAME_BYTES - 1);
}

} // namespace
