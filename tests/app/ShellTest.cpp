#include "app/AppDelegate.h"
#include "app/HomePanel.h"
#include "app/Quiet.h"
#include "cloud/CoupleCloud.h"
#include "home/HomeModel.h"
#include "home/HomeView.h"
#include "keepsakes/StampMoment.h"
#include "notes/Outbox.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Settings.h"
#include "stage/Palette.h"
#include "stage/SendGate.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace {

// The colour at the middle of the tray icon.
QColor heartColour(const QSystemTrayIcon& item) {
    return item.icon().pixmap(32, 32).toImage().pixelColor(16, 16);
}

}  // namespace

TEST(StatusMenu, WithoutDeveloperModeTheEverydayItemsOnly) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo", "--scene", "heart"});
    delegate.shell().setupMenu();
    QStringList titles;
    for (QAction* a : delegate.shell().statusMenu()->actions())
        titles << (a->isSeparator() ? "—" : a->text());
    EXPECT_EQ(titles,
              (QStringList{"Panondakini ona gönder", "Çıktım, eve geliyorum…", "Ortak liste…",
                           "Anı kutusu ve pullar…", "—", "Güncellemeleri denetle…", "—", "Çıkış"}));
    EXPECT_EQ(delegate.shell().statusMenu()->actions()[0]->shortcut(), QKeySequence("Ctrl+Alt+C"));
    EXPECT_EQ(delegate.shell().statusMenu()->actions()[2]->shortcut(), QKeySequence("Ctrl+Alt+L"));
}

TEST(StatusMenu, ArrivalsKeepTheHeartPinkUntilFourSecondsAfterTheLast) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo", "--scene", "heart"});
    delegate.shell().setupMenu();
    QSystemTrayIcon& item = *delegate.shell().statusItem();
    const QColor rose = heartColour(item);
    EXPECT_NEAR(rose.red(), Palette::accent().light.red(), 2);

    for (int i = 0; i < 3; ++i) {
        emit NotificationHub::shared().vendrixArrived();
        RunLoop::advance(0.4);
    }
    // 1.2 s after the first, 0.4 s after the last.
    RunLoop::advance(3.5);
    EXPECT_NE(heartColour(item), rose) << "4.3 s after the first arrival: still pink";
    RunLoop::advance(0.2);
    EXPECT_EQ(heartColour(item), rose) << "4 s after the last";
}

TEST(HomePanelOpening, TogglesClosesAndIgnoresTheClickThatClosedIt) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo", "--home-page", "Ayarlar"});
    HomePanel& panel = delegate.shell().homePanel();

    delegate.shell().togglePopover();
    ASSERT_TRUE(panel.isOpen());
    auto* view = qobject_cast<HomeView*>(panel.root());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model().page(), HomePage::settings) << "--home-page";
    // Without a tray the panel hangs under the top right corner.
    RunLoop::advance(0.3);
    EXPECT_EQ(panel.frame().right(), 1440 - 8);
    EXPECT_EQ(panel.frame().bottom(), 876 - 6);
    EXPECT_EQ(delegate.shell().popoverCenter(), panel.frame().center());

    delegate.shell().togglePopover();
    EXPECT_TRUE(panel.isClosing());
    RunLoop::advance(0.27);
    ASSERT_FALSE(panel.isVisible());
    delegate.shell().togglePopover();
    EXPECT_FALSE(panel.isVisible()) << "within 0.3 s of the close";
    RunLoop::advance(0.1);
    delegate.shell().togglePopover();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_NE(qobject_cast<HomeView*>(panel.root()), view) << "content rebuilt on a fresh opening";

    // Clicking while it slides closed turns it back with the same content.
    RunLoop::advance(0.3);
    view = qobject_cast<HomeView*>(panel.root());
    delegate.shell().togglePopover();
    RunLoop::advance(0.1);
    delegate.shell().togglePopover();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(qobject_cast<HomeView*>(panel.root()), view);
}

TEST(HomePanelOpening, PopoverCenterFallsBackToTheAnchorThenThePointer) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo"});
    Screens::setFakeCursor(QPointF(300, 200));
    EXPECT_EQ(delegate.shell().popoverCenter(), QPointF(300, 200));
    StampMoment::menuBarAnchor() = QPointF(1300, 888);
    EXPECT_EQ(delegate.shell().popoverCenter(), QPointF(1300, 888));
}

TEST(HomeActions, AGatedSendIsRecordedOnceWithinItsCooldown) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo"});
    const HomeActions actions = delegate.shell().makeHomeActions();
    // A pair known from before: the moments go, waiting for the backend.
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    Settings::set(pairedKnown, true);
    const int before = int(Outbox::shared().items().size());
    actions.heart();
    actions.heart();
    ASSERT_EQ(int(Outbox::shared().items().size()), before + 1);
    EXPECT_EQ(Outbox::shared().items().first().kind, OutItem::Kind::heart);
    RunLoop::advance(SendGate::cooldown("heart"));
    actions.heart();
    EXPECT_EQ(int(Outbox::shared().items().size()), before + 2) << "after the cooldown";

    actions.peek();
    EXPECT_EQ(Outbox::shared().items().first().kind, OutItem::Kind::peek);
    Settings::remove(pairedKnown);
}

TEST(HomeActions, ToggleQuietSnoozesThenWakesWithAToastEachTime) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo"});
    const HomeActions actions = delegate.shell().makeHomeActions();
    Quiet::wake();
    actions.toggleQuiet();
    EXPECT_TRUE(Quiet::snoozed());
    ASSERT_TRUE(Toast::current());
    const auto snoozeToast = Toast::current();
    actions.toggleQuiet();
    EXPECT_FALSE(Quiet::snoozeUntil()) << "snoozeUntil cleared";
    EXPECT_NE(Toast::current(), snoozeToast) << "the second toast replaced the first";
}
