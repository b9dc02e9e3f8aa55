#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(RunLoop, WaitZeroRunsOnlyAfterTheCurrentTurnEnds) {
    bool ran = false;
    wait(0, [&] { ran = true; });
    wait(-1, [&] { ran = true; });
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}
