/*
 * Sends cards through the portal on a fake desktop and steps virtual time through what follows:
 * the flight to the top of the screen, the caption toast, and the removal of the overlay and of a
 * notch's lip. Windows are found by their level, not through a handle from the portal, so each
 * test sets up its own clock and screen before it sends.
 */
#include "notes/Portal.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The newest window shown at a level.
StageWindow* liveAt(int level) {
    const QList<StageWindow*> live = StageWindow::live();
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if ((*it)->level() == level) return *it;
    }
    return nullptr;
}

}  // namespace

TEST(Portal, FliesInAnArcToTheTopAndCleansUp) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    LayerPtr card = plain();
    card->setBounds(QRectF(0, 0, 54, 54));
    const QPointF from(700, 200);  // below the notch, a little to the left
    Portal::send(card, from, nullptr, "Gönderildi");

    // No notch, no lip: a drawn one would be a black bar over the menu bar.
    EXPECT_EQ(liveAt(WindowLevel::notchLip), nullptr);
    QPointer<StageWindow> overlay = liveAt(WindowLevel::aboveMenuBar);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->frame(), laptop().frame);
    EXPECT_EQ(card->superlayer(), overlay->root().get());
    // Where a drawn notch's lip would grip, (720, 869); the flight ends 8 pt above.
    const QPointF end(720, 877);
    EXPECT_EQ(card->position(), end);

    const LayerAnimation* fly = card->animation("fly");
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->duration, 0.75);
    EXPECT_EQ(std::get<QPointF>(fly->values.first()), from);
    EXPECT_EQ(std::get<QPointF>(fly->values.last()), end);
    // Every point of the arc lies right of the straight line from start to end.
    for (int i = 1; i + 1 < fly->values.size(); ++i) {
        const QPointF p = std::get<QPointF>(fly->values[i]);
        const QPointF d = end - from, q = p - from;
        // The cross product is negative for points right of the way from start to end. With d =
        // (20, 677), a point 10 pt right of the start gives 20 * 0 - 677 * 10 = -6770.
        EXPECT_LT(d.x() * q.y() - d.y() * q.x(), 0) << i;
    }
    EXPECT_EQ(card->transform(), LayerTransform::scale(0.45));

    RunLoop::advance(0.76);
    ASSERT_NE(Toast::current(), nullptr);
    EXPECT_EQ(Toast::current()->frame(),
              Toast::frameFor("Gönderildi", QPointF(720, 869 - 110), laptop()));
    EXPECT_EQ(card->opacity(), 0);

    RunLoop::advance(0.35);  // 1.11 s
    // The overlay may be deleted or only hidden by now; the QPointer turns null in the first case,
    // so both pass.
    EXPECT_TRUE(!overlay || !overlay->isVisible()) << "the overlay goes at 1.1 s";
    RunLoop::advance(0.32);
    EXPECT_FALSE(StageWindow::live().contains(overlay.data()));
}

TEST(Portal, TwoSendsRunSideBySide) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Portal::send(QImage(), QPointF(100, 100), nullptr, "bir");
    RunLoop::advance(0.2);
    Portal::send(QImage(20, 20, QImage::Format_ARGB32), QPointF(100, 100), nullptr, "iki");
    int flights = 0;
    for (StageWindow* w : StageWindow::live()) flights += w->level() == WindowLevel::aboveMenuBar;
    EXPECT_EQ(flights, 2);
    // Now at 1.0 s: the flights of 0.75 s landed at 0.75 and 0.95 s, so both captions have had
    // their turn.
    RunLoop::advance(0.8);
    ASSERT_NE(Toast::current(), nullptr);
    EXPECT_EQ(Toast::current()->frame(), Toast::frameFor("iki", QPointF(720, 759), laptop()))
        << "the later caption replaces the earlier";
    RunLoop::advance(1);
    EXPECT_EQ(liveAt(WindowLevel::notchLip), nullptr);
}

TEST(Portal, AScreenWithANotchLetsItsLipOutForTheFlight) {
    VirtualTime vt;
    Screen notched = laptop();
    notched.safeAreaTop = 32;
    // The two strips end at 630 and begin at 810, which leaves a notch 180 pt wide, centred on x =
    // 720.
    notched.auxiliaryTopLeft = QRectF(0, 868, 630, 32);
    notched.auxiliaryTopRight = QRectF(810, 868, 630, 32);
    FakeDesktop desktop({notched});
    Portal::send(QImage(), QPointF(100, 100), nullptr, "bir");
    QPointer<StageWindow> lip = liveAt(WindowLevel::notchLip);
    ASSERT_NE(lip, nullptr);
    EXPECT_TRUE(lip->isVisible());
    RunLoop::advance(1.5);
    EXPECT_EQ(liveAt(WindowLevel::notchLip), nullptr) << "lip closed and gone";
}
