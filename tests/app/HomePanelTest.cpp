/*
 * Checks where the home panel rests under its status item and how it opens, closes and turns back,
 * with what it tells the dock and its listener. The placement test passes plain rectangles to a
 * static function; the others show a panel on a fake desktop and step its slide with
 * RunLoop::advance. The panel counts as no longer open as soon as its close starts, though it
 * stays visible until the slide is over.
 */
#include "app/HomePanel.h"
#include "app/PanelDock.h"
#include "platform/RunLoop.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A status item 24 pt tall in the top panel.
QRectF itemAt(double x) {
    return QRectF(x, 876, 24, 24);
}

}  // namespace

TEST(HomePanel, RestsUnderTheStatusItemInsideTheVisibleFrame) {
    const QRectF visible(0, 0, 1440, 876);
    const QSizeF size(720, 620);
    // For an item at 700 the centre is 712, so a 720-pt panel starts at 712 - 360 = 352, and its
    // lower edge is 876 - 6 - 620 = 250. At a height of 900 that edge would be at -30, so it is
    // raised to 8.
    struct Row {
        const char* name;
        QRectF below;
        QSizeF size;
        QPointF origin;
    } rows[] = {
        {"centred under the item", itemAt(700), size, {712 - 360, 876 - 620 - 6}},
        {"far right: 8 pt inside", itemAt(1416), size, {1440 - 720 - 8, 250}},
        {"far left: 8 pt inside", itemAt(0), size, {8, 250}},
        {"too tall: bottom 8 pt above the visible bottom", itemAt(700), {720, 900}, {352, 8}},
        {"an item above the visible frame counts from its top",
         QRectF(700, 880, 24, 20),
         size,
         {352, 250}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(HomePanel::restingOrigin(r.below, visible, r.size), r.origin) << r.name;
    }
    // A panel wider than the screen: the right-edge limit wins.
    EXPECT_EQ(HomePanel::restingOrigin(itemAt(700), QRectF(0, 0, 600, 876), size).x(),
              600 - 720 - 8);
}

TEST(HomePanel, SlidesInAndOutAndTellsTheDock) {
    LaptopDesktop d;
    HomePanel panel;
    QList<bool> told;
    panel.onVisibilityChange = [&](bool open) { told << open; };
    panel.setRoot(new QWidget);
    ASSERT_EQ(panel.window()->size(), QSize(720, 620)) << "content without a size of its own";

    panel.show(itemAt(1416));
    EXPECT_TRUE(panel.isOpen());
    EXPECT_TRUE(PanelDock::shared().presented());
    EXPECT_EQ(told, QList<bool>{true});
    EXPECT_DOUBLE_EQ(panel.frame().x(), panel.openOrigin().x() + HomePanel::kTravel)
        << "starts 46 pt right";
    RunLoop::advance(0.125);
    // At half time a cubic ease-out has 0.5 cubed, or 0.125, of the way left: 5.75 of the 46 pt,
    // below the limit of 9.2.
    const double halfway = panel.frame().x() - panel.openOrigin().x();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, HomePanel::kTravel * 0.2) << "cubic ease-out: most of the way at half time";
    RunLoop::advance(0.2);
    EXPECT_EQ(panel.frame().topLeft(), panel.openOrigin());
    // y up: QRectF's bottom() is the panel's top edge.
    EXPECT_EQ(panel.frame().bottom(), 876 - 6) << "the top edge 6 pt under the item";
    EXPECT_DOUBLE_EQ(panel.alpha(), 1);

    // The exact comparison with closedAt() relies on uptime() standing still between calls to
    // advance.
    const double t0 = RunLoop::uptime();
    panel.hide();
    EXPECT_TRUE(panel.isClosing());
    EXPECT_FALSE(panel.isOpen());
    EXPECT_FALSE(PanelDock::shared().presented());
    RunLoop::advance(0.1);
    panel.hide();
    EXPECT_DOUBLE_EQ(panel.closedAt(), t0) << "a second hide keeps the first moment";
    EXPECT_EQ(told, (QList<bool>{true, false})) << "and tells no one again";
    RunLoop::advance(0.2);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.isClosing());
}

TEST(HomePanel, ShowingWhileItClosesTurnsItBack) {
    LaptopDesktop d;
    HomePanel panel;
    panel.setRoot(new QWidget);
    panel.show(itemAt(700));
    RunLoop::advance(0.3);
    panel.hide();
    RunLoop::advance(0.1);
    panel.show(itemAt(700));
    EXPECT_TRUE(panel.isOpen()) << "at once";
    // Longer than the rest of the close would have taken, so a completion still waiting would have
    // hidden the panel by now.
    RunLoop::advance(1);
    EXPECT_TRUE(panel.isVisible()) << "the close's completion never runs";
    EXPECT_EQ(panel.frame().topLeft(), panel.openOrigin());
}

TEST(HomePanel, EscapeAndLosingTheFocusStartTheCloseOnce) {
    LaptopDesktop d;
    HomePanel panel;
    int closes = 0;
    panel.onVisibilityChange = [&](bool open) { closes += open ? 0 : 1; };
    panel.setRoot(new QWidget);

    panel.show(itemAt(700));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Delivered straight to the window, so the test needs no real keyboard focus.
    QApplication::sendEvent(panel.window(), &escape);
    EXPECT_TRUE(panel.isClosing());
    QApplication::sendEvent(panel.window(), &escape);
    EXPECT_EQ(closes, 1);

    // Lets the first close finish, so the next show opens the panel afresh instead of turning it
    // back.
    RunLoop::advance(0.5);
    panel.show(itemAt(700));
    // Emitted by hand: the listeners hear of the change while the application's real state stays
    // as it is.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(panel.isClosing());
    EXPECT_EQ(closes, 2);
}
