/*
 * Checks where an announcement's toast stands and follows one from GameStore to the screen. Each
 * pass sets the anchor, compares the point, then announces and looks for the notification, the
 * toast's frame and its end after kSeconds of virtual time.
 */
#include "app/Announcer.h"
#include "games/GameStore.h"
#include "keepsakes/StampMoment.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "stage/Geo.h"
#include "stage/Toast.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(Announcer, ShowsBelowTheStatusItemOrNearTheTopMiddle) {
    VirtualTime vt;
    const Screen screen = Geo::primary();
    const QRectF& f = screen.frame;
    for (const std::optional<QPointF>& anchor :
         {std::optional<QPointF>{}, std::optional<QPointF>(QPointF(900, 880))}) {
        StampMoment::menuBarAnchor() = anchor;
        // y grows upwards: the anchor (900, 880) gives (900, 810), 70 below it.
        const QPointF expected = anchor ? QPointF(anchor->x(), anchor->y() - 70)
                                        : QPointF(f.center().x(), f.y() + f.height() - 90);
        EXPECT_EQ(Announcer::point(screen), expected);

        GameStore::announcer() = Announcer::show;
        QSignalSpy arrived(&NotificationHub::shared(), &NotificationHub::vendrixArrived);
        GameStore::announce("⭕️ XOX: sıra sende");
        EXPECT_EQ(arrived.count(), 1);
        ASSERT_NE(Toast::current(), nullptr);
        EXPECT_EQ(Toast::current()->frame(),
                  Toast::frameFor("⭕️ XOX: sıra sende", expected, screen));
        RunLoop::advance(Toast::kSeconds);
        EXPECT_EQ(Toast::current(), nullptr);
    }
    // Both hooks outlive the test, so they are cleared for the tests that follow.
    GameStore::announcer() = nullptr;
    StampMoment::menuBarAnchor().reset();
}
