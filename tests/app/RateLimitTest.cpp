#include "app/RateLimit.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(RateLimit, FourWithinAnHourAreTheLimitAndTheOldestLeavesAfterAnHour) {
    VirtualTime vt;
    RateLimit::reset();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(RateLimit::exceeded()) << i << " recorded";
        RateLimit::record();
        RunLoop::advance(60);
    }
    EXPECT_TRUE(RateLimit::exceeded());

    // The first was recorded at 0 s; now is 240 s. Exactly one hour old still counts.
    RunLoop::advance(3600 - 240);
    EXPECT_TRUE(RateLimit::exceeded());
    RunLoop::advance(0.001);
    EXPECT_FALSE(RateLimit::exceeded());
    RateLimit::reset();
}
