/*
 * Builds the home window on a model, clicks its tiles, cards, sidebar and quiet switch, and checks
 * what comes out: the action callbacks that ran, the moments that reached the outbox, and the
 * texts and badges on show. Callbacks go into a Recorder, moments are read back through PairKnown,
 * which also sets up the known pair and the virtual clock. The model is put on its page before the
 * view is built, and events are processed after each change before widgets are looked up. The last
 * test needs no window and measures the badge capsule alone.
 */
#include "app/Quiet.h"
#include "cloud/CloudProfile.h"
#include "cloud/CoupleCloud.h"
#include "games/GameStore.h"
#include "games/Side.h"
#include "home/ActionCard.h"
#include "home/HomeFixture.h"
#include "home/HomeKit.h"
#include "home/HomeModel.h"
#include "home/HomeView.h"
#include "home/SendSection.h"
#include "home/SidebarItem.h"
#include "home/TileButton.h"
#include "notes/Outbox.h"
#include "notes/ReminderStore.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/PanelKit.h"
#include "stage/SendGate.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

class HomeViewTest : public HomeFixture {};

// Records which action each call reached.
struct Recorder {
    // Names in the order the callbacks ran. The callbacks hold a pointer to this recorder, so it
    // has to outlive the view; the tests declare it before the view for that reason.
    QStringList calls;
    HomeActions actions() {
        HomeActions a;
        // Takes a name and returns the callback that appends it. Only the pointer is kept, which
        // is enough because string literals live as long as the program.
        auto note = [this](const char* name) { return [this, name] { calls << name; }; };
        a.writeNote = note("writeNote");
        a.onMyWayWithNote = note("onMyWayWithNote");
        a.surprise = note("surprise");
        a.voice = note("voice");
        a.knock = note("knock");
        a.handwriting = note("handwriting");
        a.sendClipboard = note("sendClipboard");
        a.close = note("close");
        a.origin = [] { return QPointF(400, 300); };
        // Also snoozes for real, because the switch's label follows the Quiet state and not the
        // callback.
        a.toggleQuiet = [this] {
            calls << "toggleQuiet";
            Quiet::snooze(60);
        };
        return a;
    }
};

// A pair known from before and no backend to reach: the moments go,
// waiting for it, and the history keeps them.
struct PairKnown {
    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so the advance in the destructor still runs on virtual time.
    VirtualTime vt;
    PairKnown() {
        Settings::set("backendURL", "http://127.0.0.1:9");
        Settings::set(CloudProfile::current().key(CoupleCloud::kPairedKnownKey), true);
        // The gate and the outbox are shared by the whole process. Without this, sends from an
        // earlier test could hold back a moment here or show up in sent().
        SendGate::resetForTesting();
        Outbox::shared().clear();
    }
    ~PairKnown() { RunLoop::advance(5); }  // the flights land and their toasts go
    // The kinds the history holds, oldest first.
    static QList<EventKind> sent() {
        QList<EventKind> kinds;
        // The outbox lists the newest first, so prepending turns it round: items missYou, heart
        // come out as heart, missYou.
        for (const OutItem& item : Outbox::shared().items()) kinds.prepend(item.kind);
        return kinds;
    }
};

// The second round handles what the first one posted, such as a rebuild that queues further
// events.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The list follows the order of the widget tree, which the tests use as the order on the page.
// Call it again after a change to the model, since a rebuilt page has new tiles.
QList<TileButton*> tiles(HomeView& view) {
    return view.currentPage()->column()->findChildren<TileButton*>();
}

}  // namespace

TEST_F(HomeViewTest, EverySendTileSendsItsOwnMomentOrCallsItsOwnAction) {
    QGuiApplication::clipboard()->clear();
    PairKnown pair;
    HomeModel model;
    model.setPage(HomePage::send);
    Recorder r;
    HomeView view(model, r.actions());
    settle();
    const QList<TileButton*> all = tiles(view);
    ASSERT_EQ(all.size(), 13);
    // No time is advanced between the clicks, so all six moments go only if the cool-down of one
    // kind does not hold back another.
    for (TileButton* tile : all) tile->click();
    // A moment that goes puts the window away.
    EXPECT_EQ(r.calls, QStringList({"close", "writeNote", "onMyWayWithNote", "close", "close",
                                    "surprise", "voice", "knock", "close", "close", "close",
                                    "handwriting", "sendClipboard"}));
    using K = EventKind;
    // Six kinds for the six "close" entries above, at positions 0, 3, 4, 8, 9 and 10. The other
    // seven tiles only call their action and leave nothing in the outbox.
    EXPECT_EQ(PairKnown::sent(),
              (QList<EventKind>{K::heart, K::missYou, K::goodnight, K::peek, K::window, K::notch}));
    EXPECT_EQ(all[0]->title(), "Kalp gönder");
    EXPECT_EQ(all[10]->title(), "Notch'tan sark");

    QStringList headings;
    for (SendSection* s : view.currentPage()->column()->findChildren<SendSection*>())
        headings << s->findChild<QLabel*>()->text();
    // Plain upper-casing turns "i" into "I" and would give "KARAKTERIN"; Turkish keeps the dot.
    EXPECT_EQ(headings, QStringList({"HIZLI", "KARAKTERİN ONUN EKRANINA GİTSİN", "PAYLAŞ"}))
        << "upper-cased by Turkish rules";
}

TEST_F(HomeViewTest, TheHeartCardSendsAHeartOncePerCoolDown) {
    PairKnown pair;
    HomeModel model;
    Recorder r;
    HomeView view(model, r.actions());
    settle();
    // value(0) gives null for an empty list, so a page without cards ends in the assertion below
    // instead of a crash.
    ActionCard* heart = view.currentPage()->column()->findChildren<ActionCard*>().value(0);
    ASSERT_TRUE(heart);
    heart->click();
    // Falls within the cool-down: it sends nothing and does not close the window either, which is
    // why three clicks leave two "close" entries.
    heart->click();
    EXPECT_EQ(PairKnown::sent(), QList<EventKind>{EventKind::heart});
    // Advances by exactly the cool-down, so the card must be free again at that very moment and
    // not only after it.
    RunLoop::advance(SendGate::cooldown("heart"));
    heart->click();
    EXPECT_EQ(PairKnown::sent(), (QList<EventKind>{EventKind::heart, EventKind::heart}))
        << "after the cool-down";
    EXPECT_EQ(r.calls, QStringList({"close", "close"}));
}

TEST_F(HomeViewTest, ClipboardTileFollowsTheModelAndAlwaysSends) {
    QGuiApplication::clipboard()->clear();
    HomeModel model;
    model.setPage(HomePage::send);
    Recorder r;
    HomeView view(model, r.actions());
    settle();
    TileButton* clip = tiles(view).last();
    EXPECT_EQ(clip->subtitle(), "Panoda şu an bir şey yok");
    EXPECT_EQ(clip->trailing(), QString("Control + Alt + C"));
    clip->click();
    EXPECT_EQ(r.calls, QStringList({"sendClipboard"})) << "enabled without a clipboard too";

    QGuiApplication::clipboard()->setText("bir link");
    // The tile takes up the new clipboard text through the model, and is then looked up afresh
    // because the old pointer may belong to a replaced page.
    model.reload();
    settle();
    EXPECT_EQ(tiles(view).last()->subtitle(), "Kopyaladığın şey ona gider");
}

TEST_F(HomeViewTest, SidebarSelectsPagesAndShowsItsBadges) {
    // Has to come before the letter, whose due time is counted back from the run loop's clock.
    RunLoop::useVirtualTime();
    Reminder letter;
    letter.kind = Reminder::Kind::partner;
    letter.due = RunLoop::now().addSecs(-60);
    letter.delivered = true;
    ReminderStore::shared().add(letter);
    // The partner's answer to the daily question is what the together page's badge counts; the
    // letter above must not be added to it.
    GameStore::shared().answerDaily("Evet", Side::partner);

    HomeModel model;
    Recorder r;
    HomeView view(model, r.actions());
    settle();
    EXPECT_TRUE(view.sidebarItem(HomePage::home)->selected());
    EXPECT_EQ(view.sidebarItem(HomePage::inbox)->badge(), 1);
    EXPECT_EQ(view.sidebarItem(HomePage::together)->badge(), 1) << "games only";
    EXPECT_EQ(view.sidebarItem(HomePage::send)->badge(), 0);

    view.sidebarItem(HomePage::send)->click();
    settle();
    EXPECT_EQ(model.page(), HomePage::send);
    EXPECT_TRUE(view.sidebarItem(HomePage::send)->selected());
    EXPECT_FALSE(view.sidebarItem(HomePage::home)->selected());

    view.sidebarItem(HomePage::inbox)->click();
    settle();
    EXPECT_EQ(view.sidebarItem(HomePage::inbox)->badge(), 0) << "opening the inbox marks it seen";

    view.nameButton()->click();
    settle();
    EXPECT_EQ(model.page(), HomePage::settings);
    RunLoop::useRealTime();
}

TEST_F(HomeViewTest, QuietSwitchCallsItsActionAndFollowsTheSnooze) {
    // The snooze is shared state, so it is cleared first to start from the "Sessize al" label.
    Quiet::wake();
    HomeModel model;
    Recorder r;
    HomeView view(model, r.actions());
    settle();
    EXPECT_EQ(view.quietSwitch()->accessibleName(), "Sessize al");
    view.quietSwitch()->click();
    settle();
    EXPECT_EQ(r.calls, QStringList({"toggleQuiet"}));
    EXPECT_EQ(view.quietSwitch()->accessibleName(), "Sessizliği kapat");
    // Ends the snooze from outside the view, so the label must follow the state itself and not
    // just clicks on the switch.
    Quiet::wake();
    settle();
    EXPECT_EQ(view.quietSwitch()->accessibleName(), "Sessize al");
}

TEST_F(HomeViewTest, TheHomePageSaysWhenSendsWaitForTheConnection) {
    // Without a status from the backend the client is offline: a pair known
    // from before makes what is sent wait, none asks for a pair.
    const struct {
        const char* name;
        bool pairedKnown;
        QString line;
        bool banner;
    } rows[] = {
        {"unpaired", false, "Ona bir şey gönder.", true},
        {"offline", true, SendOutcome::waitingText(), false},
    };
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::set(pairedKnown, row.pairedKnown);
        Quiet::wake();
        HomeModel model;
        Recorder r;
        HomeView view(model, r.actions());
        settle();
        QStringList texts;
        for (const QLabel* label : view.currentPage()->column()->findChildren<QLabel*>())
            texts << label->text();
        // Compares whole label texts, so a line that merely contains the sentence does not count.
        EXPECT_TRUE(texts.contains(row.line)) << texts.join(" | ").toStdString();
        // The banner is looked for in the whole page, not just in its column.
        EXPECT_EQ(view.currentPage()->findChild<QWidget*>("pairingBanner") != nullptr, row.banner);
    }
    Settings::remove(pairedKnown);
}

TEST_F(HomeViewTest, BadgeCapsuleHoldsTheWholeNumber) {
    const QRectF row(0, 0, 152, 38);
    for (int count : {1, 9, 120, 4711}) {
        const QRectF badge = HomeKit::badgeRect(row, count, 12);
        EXPECT_GE(badge.width(), 18) << count;
        EXPECT_EQ(badge.height(), 18) << count;
        EXPECT_GT(badge.width(),
                  HomeKit::textWidth(QString::number(count), PanelKit::font(11, QFont::Bold)))
            << count;
        // The capsule ends 12 before the row's right edge, at 140, whatever the number; more
        // digits grow it to the left. QRectF's right edge is x plus width, without the one-off of
        // QRect.
        EXPECT_EQ(badge.right(), 152 - 12) << count;
    }
}
