/*
 * Counts the notices the shared hub sends for changes posted outside, inside and between nested
 * batches, each lasting as long as its object's scope.
 */
#include "platform/NotificationHub.h"

#include <gtest/gtest.h>

TEST(NotificationHub, DataChangesInsideBatchesFoldIntoOneNoticeAtTheOutermostEnd) {
    NotificationHub& hub = NotificationHub::shared();
    int notices = 0;
    const auto connection =
        QObject::connect(&hub, &NotificationHub::vendrixDataChanged, [&] { ++notices; });
    hub.postDataChanged();
    EXPECT_EQ(notices, 1);
    {
        NotificationHub::Batch outer;
        hub.postDataChanged();
        {
            NotificationHub::Batch inner;
            hub.postDataChanged();
        }
        EXPECT_EQ(notices, 1);
        hub.postDataChanged();
    }
    EXPECT_EQ(notices, 2);
    { NotificationHub::Batch quiet; }
    EXPECT_EQ(notices, 2);  // nothing changed, nothing posted
    // The hub outlives this test, but the lambda refers to a local counter, so the connection must
    // go.
    QObject::disconnect(connection);
}
