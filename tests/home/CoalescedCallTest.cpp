/*
 * Checks that several requests made in one event lead to one run on a later pass of the event
 * loop, and that the run is dropped if the owner is destroyed first.
 */
#include "home/CoalescedCall.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

namespace {

TEST(CoalescedCallTest, ABurstOfRequestsRunsOnceAfterTheEventAndAgainWhenAskedAgain) {
    QObject owner;
    int runs = 0;
    CoalescedCall call(&owner, [&runs] { ++runs; });
    call.request();
    call.request();
    call.request();
    EXPECT_EQ(runs, 0) << "ran inside the event that asked";
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    // A second pass shows that the extra requests left nothing queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    call.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}

TEST(CoalescedCallTest, NothingRunsOnceTheOwnerIsGone) {
    auto* owner = new QObject;
    int runs = 0;
    CoalescedCall call(owner, [&runs] { ++runs; });
    call.request();
    delete owner;
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

}  // namespace
