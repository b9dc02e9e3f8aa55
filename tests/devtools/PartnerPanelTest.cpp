/*
 * Checks the partner panel as a single window, the counts on its tab labels and the cropping of
 * its picture. Showing it twice keeps the same window and tab, while toggling closes an open panel
 * or opens a new one. The start tab is a shared setting read when a panel is made, so changing it
 * leaves an open panel alone.
 */
#include "PartnerSupport.h"
#include "devtools/PartnerPanel.h"
#include "devtools/PartnerView.h"
#include "games/GameStore.h"
#include "platform/Lang.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

TEST(PartnerPanel, OneAtATimeOpeningOnTheStartTabAtTheTopLeft) {
    VirtualTime vt;
    emptyStores();
    PartnerLog first, second;
    PartnerPanel::show(first.actions());
    QWidget* window = PartnerPanel::window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(560, 680));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The place is taken from the available area, which leaves out task bars and docks, and lies
    // 24 pixels in from its top left corner.
    EXPECT_EQ(window->pos(), area.topLeft() + QPoint(24, 24));

    PartnerPanel::view()->setTab(PartnerTab::goals);
    PartnerPanel::show(second.actions());  // only brings it forward
    EXPECT_EQ(PartnerPanel::window(), window);
    EXPECT_EQ(PartnerPanel::view()->tab(), PartnerTab::goals);

    PartnerView::startTab() = PartnerTab::inbox;  // waits for the next panel
    EXPECT_EQ(PartnerPanel::view()->tab(), PartnerTab::goals);
    // The first toggle closes the open panel. The second builds a new one, which picks up the
    // inbox as its start tab.
    PartnerPanel::toggle(second.actions());
    EXPECT_FALSE(PartnerPanel::window());
    PartnerPanel::toggle(second.actions());
    ASSERT_TRUE(PartnerPanel::view());
    EXPECT_EQ(PartnerPanel::view()->tab(), PartnerTab::inbox);
    PartnerPanel::close();
    // The setting outlives the panel, so it is set to the send tab for whatever test runs next.
    PartnerView::startTab() = PartnerTab::send;
    EXPECT_FALSE(PartnerPanel::window());
}

TEST(PartnerPanel, TabLabelsCountWhatWaits) {
    VirtualTime vt;
    emptyStores();
    EXPECT_EQ(PartnerView::inboxLabel(0), T("Senden gelenler"));
    EXPECT_EQ(PartnerView::inboxLabel(3), T("Senden gelenler (%@)", "3"));
    EXPECT_EQ(PartnerView::gamesLabel(0), T("Oyunlar"));
    EXPECT_EQ(PartnerView::gamesLabel(2), T("Oyunlar") + " (2)");

    PartnerLog log;
    PartnerView view(log.actions());
    EXPECT_EQ(view.tabButton(PartnerTab::inbox)->text(), T("Senden gelenler"));
    Outbox::shared().record({.kind = EventKind::note, .text = "Bir"});
    Outbox::shared().record({.kind = EventKind::heart});  // not waiting for a reaction
    // The view was built while the outbox was empty, so the label must follow later records. Of
    // the two items only the note is counted.
    EXPECT_EQ(view.tabButton(PartnerTab::inbox)->text(), T("Senden gelenler (%@)", "1"));
}

TEST(PartnerPanel, TheHeadshotIsTheTopSquareOfThePicture) {
    QImage tall(300, 400, QImage::Format_ARGB32);
    tall.fill(Qt::red);
    QImage wide(400, 300, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    // A 400 by 300 picture loses 100 columns, 50 on each side. The green pixel at column 50 must
    // therefore land in the square's left corner; a crop from the left edge would show blue there.
    wide.setPixelColor(50, 0, Qt::green);
    EXPECT_EQ(PartnerView::topSquare(tall).size(), QSize(300, 300));
    const QImage square = PartnerView::topSquare(wide);
    EXPECT_EQ(square.size(), QSize(300, 300));
    EXPECT_EQ(square.pixelColor(0, 0), QColor(Qt::green));
}
