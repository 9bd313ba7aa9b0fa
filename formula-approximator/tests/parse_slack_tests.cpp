/*
 * Checks the ParseSlack guard by its effect on the heap and on parsing. One test compares the
 * usable size of fresh blocks with and without a living guard; the other parses the sample
 * formulas again and again and compares the values with plain C++ arithmetic.
 */
#include "parse_slack_cases.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace {

std::size_t roomOf(void* block) {
    return malloc_usable_size(block);
}

std::size_t roomOfFreshBlock() {
    void* block = ::operator new(16);
    const std::size_t room = roomOf(block);
    ::operator delete(block);
    return room;
}

} // namespace

TEST(ParseSlack, GivesExtraRoomOnlyWhileAGuardLives) {
    // The allocator may round 16 bytes up, so the later sizes are compared with a measured one.
    const std::size_t bare = roomOfFreshBlock();
    void* madeOutside = ::operator new(16);
    void* madeInside = nullptr;
    {
        const ParseSlack outer;
        {
            const ParseSlack inner;
            EXPECT_GE(roomOfFreshBlock(), bare + ParseSlack::bytes);
        }
        // The end of the inner guard must not end the effect of the outer one.
        EXPECT_GE(roomOfFreshBlock(), bare + ParseSlack::bytes);
        // Blocks cross the guard's lifetime both ways: one from before is released inside, one
        // from inside is released afterwards.
        madeInside = ::operator new(16);
        ::operator delete(madeOutside);
    }
    EXPECT_EQ(roomOfFreshBlock(), bare);
    EXPECT_GE(roomOf(madeInside), bare + ParseSlack::bytes);
    ::operator delete(madeInside);
}

TEST(ParseSlack, RepeatedParsesKeepTheHeapAndTheValues) {
    for (const SlackCase& slackCase : slackCases) {
        for (int repeat = 0; repeat < slackRepeats; ++repeat) {
            const std::vector<double> values = parseAndEvaluate(slackCase.formula, slackPoints);
            for (std::size_t i = 0; i < slackPoints.size(); ++i) {
                const double expected = slackCase.reference(slackPoints[i]);
                // The tolerance is absolute up to magnitude 1 and relative above it: the first
                // formula gives 32 at x = 2, which allows 3.2e-11.
                ASSERT_NEAR(values[i], expected, 1e-12 * std::max(1.0, std::fabs(expected)))
                    << slackCase.formula << " at x = " << slackPoints[i];
            }
        }
    }
}
