/*
 * Runs the tray menu, the home window and the letter cards on a simulated laptop desktop, with
 * time moved on by RunLoop::advance instead of real waiting. A test builds the desktop first, then
 * an AppDelegate with command line arguments, and works through its shell. Changes to the model
 * reach the home window through the event queue, so settle() has to come between a change and a
 * look at its widgets. Settings, the theme override and the reminder store are shared by the
 * process, so a test that changes them puts them back at its end.
 */
#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "app/HomePanel.h"
#include "app/Quiet.h"
#include "cloud/CoupleCloud.h"
#include "home/HomeModel.h"
#include "home/HomeView.h"
#include "home/LetterRow.h"
#include "home/Segmented.h"
#include "keepsakes/StampMoment.h"
#include "notes/NoteDeliveryScene.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "platform/LayerRenderer.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Settings.h"
#include "stage/Geo.h"
#include "stage/Palette.h"
#include "stage/PanelTheme.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/Legibility.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The colour at the middle of the tray icon.
QColor heartColour(const QSystemTrayIcon& item) {
    return item.icon().pixmap(32, 32).toImage().pixelColor(16, 16);
}

// The home window rebuilds after the event that changed its model.
void settle() {
    // Handling one event can post another, such as a layout request, so a single pass may not
    // reach the end of the chain.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The home window's row of a letter, if it shows one.
LetterRow* rowOf(const HomePanel& panel, const QUuid& id) {
    // isVisibleTo asks whether the row would show if the root did, so a row on a hidden page is
    // passed over.
    for (LetterRow* r : panel.root()->findChildren<LetterRow*>())
        if (r->letter().id == id && r->isVisibleTo(panel.root())) return r;
    return nullptr;
}

// What the user sees on the laptop: the desktop under its top bar, the home
// window and the stage windows that are up, each where it stands.
QImage screenPicture(const HomePanel& panel) {
    settle();
    const Screen s = laptop();
    QImage picture(s.frame.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(92, 118, 150));
    QPainter p(&picture);
    p.fillRect(QRectF(0, 0, s.frame.width(), Geo::menuBarHeight(s)), QColor(38, 38, 42));
    if (panel.isVisible())
        p.drawPixmap(Screens::toQt(panel.frame()).topLeft(), panel.window()->grab());
    // Drawn after the home window, so a card that overlaps it covers it in the picture.
    for (StageWindow* w : StageWindow::live()) {
        if (!w->isVisible()) continue;
        p.drawImage(Screens::toQt(w->frame()).topLeft(),
                    LayerRenderer::renderImage(*w->root(), w->frame().size().toSize()));
    }
    return picture;
}

// Turns the wheel over a card, one notch toward the reader.
void wheel(ReadingCard& card) {
    StageView& view = card.window().stageView();
    // The frame and the card's centre are in the desktop's coordinates, so the sum is turned into
    // Qt's before the view maps it to its own.
    const QPointF qtGlobal = Screens::toQt(card.window().frame().topLeft() + card.cardCenter());
    // Qt counts the wheel in eighths of a degree: 120 is one notch of 15 degrees, and the minus
    // sign scrolls down.
    QWheelEvent e(view.mapFromGlobal(qtGlobal), qtGlobal, QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &e);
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
    // Arrivals fall at 0, 0.4 and 0.8 s, so the pink should end at 4.8 s. This look is at 4.7 s,
    // when a timer counted from either earlier arrival would have run out at 4.0 or 4.4 s, and the
    // next look is at 4.9 s.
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
    // Desktop y grows upward, so QRectF::bottom(), the larger y, is the panel's upper edge.
    EXPECT_EQ(panel.frame().bottom(), 876 - 6);
    EXPECT_EQ(delegate.shell().popoverCenter(), panel.frame().center());

    delegate.shell().togglePopover();
    EXPECT_TRUE(panel.isClosing());
    RunLoop::advance(0.27);
    ASSERT_FALSE(panel.isVisible());
    // This comes 0.27 s after the closing click and is ignored; the next one comes at 0.37 s and
    // opens. Without the pause, one click on the tray icon could both close the panel and open it
    // again.
    delegate.shell().togglePopover();
    EXPECT_FALSE(panel.isVisible()) << "within 0.3 s of the close";
    RunLoop::advance(0.1);
    delegate.shell().togglePopover();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_NE(qobject_cast<HomeView*>(panel.root()), view) << "content rebuilt on a fresh opening";

    // Clicking while it slides closed turns it back with the same content.
    RunLoop::advance(0.3);
    // Fetched again because the fresh opening built new content; the older pointer served only for
    // comparison.
    view = qobject_cast<HomeView*>(panel.root());
    delegate.shell().togglePopover();
    RunLoop::advance(0.1);
    // 0.1 s into the close the panel is still sliding, so this turns it back instead of being
    // ignored.
    delegate.shell().togglePopover();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(qobject_cast<HomeView*>(panel.root()), view);
}

TEST(HomePanelOpening, PopoverCenterFallsBackToTheAnchorThenThePointer) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo"});
    Screens::setFakeCursor(QPointF(300, 200));
    EXPECT_EQ(delegate.shell().popoverCenter(), QPointF(300, 200));
    // Set while the pointer is still at 300, 200, so the result shows that the anchor wins over
    // it.
    StampMoment::menuBarAnchor() = QPointF(1300, 888);
    EXPECT_EQ(delegate.shell().popoverCenter(), QPointF(1300, 888));
}

// The home window opened in the dark look, then turned light and dark again
// from its own settings while it is open: in each, every word on it stands
// out from what is painted behind it, the sidebar's, the header's and the
// page's alike.
TEST(HomePanelOpening, ItsWordsStandOutInEitherLookAndAfterAChangeWhileOpen) {
    LaptopDesktop d;
    // Stored before the delegate exists, so the first opening is already dark.
    Settings::set("panelTheme", PanelThemes::rawValue(PanelTheme::dark));
    AppDelegate delegate({"zinvo", "--home-page", "Ayarlar"});
    HomePanel& panel = delegate.shell().homePanel();
    delegate.shell().togglePopover();
    RunLoop::advance(0.3);
    settle();
    ASSERT_TRUE(panel.isOpen());
    EXPECT_EQ(faintLabels(panel.window()).join(" | ").toStdString(), "") << "opened dark";
    // Light comes first because the window opened dark, which makes each round a real change.
    for (const PanelTheme theme : {PanelTheme::light, PanelTheme::dark}) {
        // Looked up in each round, as the theme change may rebuild the content and leave an older
        // pointer dangling.
        auto* picker = panel.root()->findChild<Segmented*>("themePicker");
        ASSERT_TRUE(picker);
        picker->choose(int(PanelThemes::all().indexOf(theme)));
        settle();
        EXPECT_EQ(PanelThemes::appearanceOf(panel.window()), PanelThemes::appearance(theme));
        EXPECT_EQ(faintLabels(panel.window()).join(" | ").toStdString(), "")
            << "turned " << PanelThemes::rawValue(theme).toStdString() << " while open";
    }
    Settings::remove("panelTheme");
}

TEST(HomeActions, ToggleQuietSnoozesThenWakesWithAToastEachTime) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo"});
    const HomeActions actions = delegate.shell().makeHomeActions();
    // Starts from a known state, since toggleQuiet goes either way depending on whether a snooze
    // is running.
    Quiet::wake();
    actions.toggleQuiet();
    EXPECT_TRUE(Quiet::snoozed());
    ASSERT_TRUE(Toast::current());
    const auto snoozeToast = Toast::current();
    actions.toggleQuiet();
    EXPECT_FALSE(Quiet::snoozeUntil()) << "snoozeUntil cleared";
    EXPECT_NE(Toast::current(), snoozeToast) << "the second toast replaced the first";
}

// A long letter opened from the inbox reads to its last line, and a letter
// that arrives while the home window is open comes beside it: each card
// whole on the screen and clear of the home window. Pictures of both, light
// and dark, when a folder for them is given.
TEST(HomePanelOpening, LettersOpenBesideTheHomeWindowAndReadToTheirLastLine) {
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    // About 3,000 characters, 40-odd lines on the card, the last one its own.
    const struct {
        const char* code;
        QString letter, arriving;
    } rows[] = {
        {"tr",
         QString("Seni çok özledim, akşam erken gel; ").repeated(84) + "son satır: seni seviyorum.",
         "Akşam yemeği benden, sekizde evde ol 🍝"},
        {"de",
         QString("Ich vermisse dich, komm heute früh heim; ").repeated(72) +
             "letzte Zeile: ich liebe dich.",
         "Das Abendessen koche ich, sei um acht zu Hause 🍝"},
    };
    for (const auto& row : rows) {
        for (const bool dark : {false, true}) {
            // Without a picture folder the two languages run in light only, two rounds; with one
            // there are four.
            if (dark && shots.isEmpty()) continue;
            const QString what = QString("%1 %2").arg(row.code, dark ? "dark" : "light");
            SCOPED_TRACE(what.toStdString());
            LaptopDesktop d;
            Settings::set("appLanguage", row.code);
            PanelThemes::override() = dark ? PanelTheme::dark : PanelTheme::light;
            AppDelegate delegate({"zinvo", "--home-page", "Gelenler"});
            Composition::connect(delegate.shell());
            // Marked delivered and due an hour ago, it stands for a letter that has already come,
            // and it is stored before the window opens so the inbox has it from the start.
            const Reminder letter{.kind = Reminder::Kind::partner,
                                  .text = row.letter,
                                  .due = RunLoop::now().addSecs(-3600),
                                  .delivered = true};
            ReminderStore::shared().add(letter);

            HomePanel& panel = delegate.shell().homePanel();
            delegate.shell().togglePopover();
            RunLoop::advance(0.3);
            ASSERT_TRUE(panel.isOpen());
            settle();
            LetterRow* opened = rowOf(panel, letter.id);
            ASSERT_TRUE(opened);
            opened->click();
            RunLoop::advance(1);
            auto card = ReadingCard::current();
            ASSERT_TRUE(card);
            EXPECT_TRUE(card->keptUntilClosed());
            // More than 25 lines out of view make sure the loop below has real scrolling to do.
            ASSERT_GT(card->card().linesBelow(), 25);
            // 60 notches are the cap, so a card that stops scrolling fails the check below instead
            // of looping for ever.
            for (int i = 0; i < 60 && card->card().scrollOffset() < card->card().scrollRange();
                 ++i) {
                wheel(*card);
                RunLoop::advance(1);
            }
            EXPECT_DOUBLE_EQ(card->card().scrollOffset(), card->card().scrollRange());
            EXPECT_TRUE(card->seenWhole());
            EXPECT_TRUE(laptop().visibleFrame.contains(card->window().frame()));
            EXPECT_FALSE(card->window().frame().intersects(panel.frame()));
            if (!shots.isEmpty())
                screenPicture(panel).save(QString("%1/inbox-letter-%2-%3.png")
                                              .arg(shots, row.code, dark ? "dark" : "light"));
            // Ten minutes on the simulated clock, enough for a card that closes by itself to have
            // gone.
            RunLoop::advance(600);
            EXPECT_TRUE(card->window().isVisible()) << "stays until closed";
            // Flung away to the left, as a reader closes it.
            const QPointF centre = card->window().frame().topLeft() + card->cardCenter();
            card->mouseDown(centre);
            // Five steps of 40 points, 0.016 s apart, move the pointer 200 points in 0.08 s, or
            // 2500 points a second, so the release reads as a fling and not a slow drag.
            for (int i = 1; i <= 5; ++i) {
                RunLoop::advance(0.016);
                card->mouseDragged(centre - QPointF(40 * i, 0));
            }
            card->mouseUp(centre - QPointF(200, 0));
            RunLoop::advance(1);
            EXPECT_TRUE(card->finished());
            card.reset();

            const Reminder arriving{.kind = Reminder::Kind::partner,
                                    .text = row.arriving,
                                    .due = RunLoop::now(),
                                    .delivered = true};
            // Stored before the scene plays, so the open inbox can list the letter while its card
            // is up.
            ReminderStore::shared().add(arriving);
            auto scene = std::make_shared<NoteDeliveryScene>(arriving);
            scene->play([] {});
            // Up to 10 s in steps of 0.1. The id is compared because current() alone would also
            // accept another letter's card.
            for (int i = 0; i < 100 && !(ReadingCard::current() &&
                                         ReadingCard::current()->reminder().id == arriving.id);
                 ++i)
                RunLoop::advance(0.1);
            // Written out, its pills up.
            RunLoop::advance(6);
            card = ReadingCard::current();
            ASSERT_TRUE(card && card->reminder().id == arriving.id);
            ASSERT_TRUE(panel.isOpen());
            settle();
            EXPECT_TRUE(rowOf(panel, arriving.id)) << "the open inbox lists it";
            EXPECT_TRUE(laptop().visibleFrame.contains(card->window().frame()));
            EXPECT_FALSE(card->window().frame().intersects(panel.frame()));
            if (!shots.isEmpty())
                screenPicture(panel).save(
                    QString("%1/arriving-%2-%3.png").arg(shots, row.code, dark ? "dark" : "light"));
            card.reset();
            RunLoop::advance(60);
            // The store is shared, so leaving these would carry letters into the next round's
            // inbox.
            ReminderStore::shared().remove(letter.id);
            ReminderStore::shared().remove(arriving.id);
        }
    }
    // Both outlive the test and would otherwise set the look and language of later ones.
    PanelThemes::override().reset();
    Settings::remove("appLanguage");
}
