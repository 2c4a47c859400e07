// The colour table behind the colour codes, and which code byte selects which tag.
#include "colours.h"

#include <gtest/gtest.h>

namespace {

// Checks the table Colours and the function colour_tag_for_code against expected red, green and
// blue values. The tests read the table through colour_of, which splits an entry into its channels
// and expects its top byte to be zero. One test derives entries 1 to 99, except 24 and 80, from a
// formula, and one pins chosen entries including those two. The last goes from code byte to tag
// and then uses the tag as table index.
struct rgb {
    unsigned r, g, b;
};

rgb colour_of(int index) {
    std::uint32_t c = Colours[index];
    EXPECT_EQ(c >> 24, 0u) << "top byte of entry " << index;
    return {colour_red(c), colour_green(c), colour_blue(c)};
}

} // namespace

TEST(Colours, FollowTheRuleBlueFastestThenGreenThenRed) {
    constexpr unsigned L[] = {0, 64, 128, 192, 255};
    constexpr unsigned B[] = {0, 128, 192, 255};
    for (int n = 1; n < 100; ++n) {
        if (n == 24 || n == 80) continue;
        SCOPED_TRACE(n);
        // k counts with blue as the fastest digit (4 steps), then green (5), then red. For n = 99,
        // k is 98: red L[4] = 255, green L[24 % 5] = L[4] = 255, blue B[2] = 192.
        int k = n - 1;
        rgb c = colour_of(n);
        EXPECT_EQ(c.r, L[k / 20]);
        EXPECT_EQ(c.g, L[(k / 4) % 5]);
        EXPECT_EQ(c.b, B[k % 4]);
    }
}

TEST(Colours, EntriesNamedAndTheTwoExceptions) {
    struct Case {
        int entry;
        rgb want;
    } cases[] = {
        {0, {0, 0, 0}},
        {1, {0, 0, 0}},
        {4, {0, 0, 255}},
        {5, {0, 64, 0}},
        {21, {64, 0, 0}},
        {99, {255, 255, 192}},
        {24, {0, 0, 255}},     // the rule gives (64, 0,
                               // 255)
        {80, {192, 248, 255}}, // the rule gives (192, 255, 255)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        rgb got = colour_of(c.entry);
        EXPECT_EQ(got.r, c.want.r);
        EXPECT_EQ(got.g, c.want.g);
        EXPECT_EQ(got.b, c.want.b);
    }
}

TEST(Colours, CodeBytesSelectTagsTenToOneHundredAndNine) {
    struct Case {
        unsigned char code;
        int tag;
        rgb want; // ignored when no tag
    } cases[] = {
        {10, 0, {0, 0, 0}},
        {11, 1, {0, 0, 0}},
        {14, 4, {0, 0, 255}},
        {27, 17, {0, 255, 0}},
        {30, 20, {0, 255, 255}},
        {34, 24, {0, 0, 255}},
        {91, 81, {255, 0, 0}},
        {94, 84, {255, 0, 255}},
        {107, 97, {255, 255, 0}},
        {109, 99, {255, 255, 192}},
        {0, -1, {}},
        {5, -1, {}},
        {9, -1, {}},
        {110, -1, {}},
        {255, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        ASSERT_EQ(colour_tag_for_code(c.code), c.tag);
        // Tag -1 stands for no colour and must not reach colour_of, where it would index before
        // the table.
        if (c.tag < 0) continue;
        rgb got = colour_of(c.tag);
        EXPECT_EQ(got.r, c.want.r);
        EXPECT_EQ(got.g, c.want.g);
        EXPECT_EQ(got.b, c.want.b);
    }
}
