/*
 * Runs the program through its features on a timetable, for scripts that then read the log and the
 * files saved in the given folder. Steps scheduled with wait() count seconds from the start of
 * their method, not from the step before, while a wait() nested in a step counts from that step. A
 * step relies on what earlier ones left in the shared stores or on screen, so moving one in time
 * can leave a later one with nothing to open, log or save.
 */
#include "app/AppDelegate.h"

#include "app/CalendarWatcher.h"
#include "app/HomePanel.h"
#include "app/PairingPanel.h"
#include "app/SelfTestFiles.h"
#include "app/Shield.h"
#include "characters/AvatarPanel.h"
#include "cloud/CoupleCloud.h"
#include "devtools/Debug.h"
#include "devtools/PartnerPanel.h"
#include "devtools/PartnerView.h"
#include "games/GameStore.h"
#include "keepsakes/GoalStore.h"
#include "moments/GiftTray.h"
#include "moments/JourneyScene.h"
#include "moments/PhotoCard.h"
#include "moments/ReceivedClipScene.h"
#include "moments/SurpriseReveal.h"
#include "moments/SurpriseScene.h"
#include "notes/MorningCard.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "notes/SharedDrawer.h"
#include "notes/SharedList.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "stage/KnockScene.h"
#include "stage/Sprites.h"
#include "stage/StageWindow.h"

#include <cmath>
#include <numbers>

namespace {

QString statusText(const CoupleCloud::Status& status) {
    QString text = status.name();
    // The waiting state carries the invite code, shown as the state's name followed by ("code");
    // other states show the name alone.
    if (status.value == CoupleCloud::Status::Case::waiting) text += "(\"" + status.code + "\")";
    return text;
}

// Takes its arguments by value: a coroutine can resume after the caller's own copies are gone. The
// QPointer turns null if the client is destroyed meanwhile.
Task<void> inviteStep(QPointer<CoupleCloud> cloud, QString dir) {
    co_await cloud->leave();
    // The client may have gone away while the leave was awaited, so it is checked again before
    // use.
    if (!cloud) co_return;
    auto code = co_await cloud->createInvite("Mac");
    if (!code) {
        logLine("CLOUD invite error: " + code.error().description());
        co_return;
    }
    // Whoever reads the code can join the pair: the file is the owner's alone.
    if (auto error = SelfTestFiles::writePrivate(dir + "/code.txt", code->toUtf8())) {
        logLine("CLOUD invite error: " + *error);
        co_return;
    }
    // Logged once code.txt is written, so a script that waits for this line finds the code in
    // place.
    logLine("CLOUD CODE ready");
}

Task<void> leaveStep(QPointer<CoupleCloud> cloud, QString dir) {
    if (cloud) co_await cloud->leave();
    logLine("CLOUD left");
    // Written after the leave has been awaited, and also when there was no client left to ask, so
    // a script waiting for done.txt is not left hanging.
    SelfTestFiles::writePrivate(dir + "/done.txt", "ok");
}

}  // namespace

void AppDelegate::runFeaturesTest() {
    // Stays on until the step at 4 seconds, so the partner note, due at once, comes due with the
    // simulated shield up.
    Shield::simulated() = true;
    const Reminder note{.kind = Reminder::Kind::partner,
                        .text = T("Toplantın bitince beni ara 📞"),
                        .due = RunLoop::now()};
    ReminderStore::shared().add(note);
    // The shield is dropped before the letter is opened by its id, which is copied here because
    // the note itself is local to this method.
    wait(4, [id = note.id] {
        Shield::simulated() = false;
        SealedTray::shared().open(id);
    });
    wait(6, [this] {
        shell_.testClip();
        shell_.testList();
        director_.enqueue(0, std::nullopt, [] {
            return std::make_shared<JourneyScene>(0.25, T("Markete uğruyorum"));
        });
        MorningCard::shared().show();
        // Due in 600 seconds, ten minutes ahead, so it is still pending when the last step here
        // has run.
        ReminderStore::shared().add({.kind = Reminder::Kind::mine,
                                     .text = T("Su iç"),
                                     .due = RunLoop::now().addSecs(600),
                                     .repeatEvery = 7200});
    });
}

void AppDelegate::addTestNotes() {
    const QDateTime now = RunLoop::now();
    Stroke heart, underline;
    for (int j = 0; j <= 60; ++j) {
        // The 61 points run from 0 to a full turn, so the last one meets the first and closes the
        // heart. At j = 0 the point is (180, 110), at j = 30 it is (180, 22).
        const double t = 2 * std::numbers::pi * j / 60;
        heart.points << QPointF(180 + 4 * 16 * std::pow(std::sin(t), 3),
                                90 + 4 * (13 * std::cos(t) - 5 * std::cos(2 * t) -
                                          2 * std::cos(3 * t) - std::cos(4 * t)));
        heart.times << 0.02 * j;
    }
    for (int j = 0; j <= 20; ++j) {
        underline.points << QPointF(110 + 7 * j, 22 + 3 * std::sin(j / 3.0));
        // The heart's last time is 0.02 * 60 = 1.2, so the underline starts 0.4 later, at 1.6, and
        // ends at 2.0. The times keep rising from one stroke to the next.
        underline.times << 1.6 + 0.02 * j;
    }
    ReminderStore& store = ReminderStore::shared();
    // The two notes come due 1 and 2 seconds from now, ahead of the step at 3.5 seconds that opens
    // the next sealed letter.
    store.add({.kind = Reminder::Kind::partner,
               .text = T("Su içmeyi unutma, seni seviyorum 💧"),
               .due = now.addMSecs(1000)});
    store.add({.kind = Reminder::Kind::mine,
               .strokes = QList<Stroke>{heart, underline},
               .canvas = QSizeF(364, 170),
               .due = now.addMSecs(2000)});
    CalendarWatcher::shared().showNextOrDemo();
    wait(3.5, [] { SealedTray::shared().openNext(); });
    if (args_.has("--reply-test")) {
        // One second after the letter was opened; without a current card no reply is made.
        wait(4.5, [] {
            if (auto card = ReadingCard::current())
                card->debugReply(T("Ben de seni çok seviyorum ❤️"));
        });
    }
}

void AppDelegate::runMomentTest(const QString& dir) {
    // Restored first, so that the count logged at 22 seconds includes gifts kept from earlier
    // runs.
    GiftTray::shared().restore();
    wait(0.5, [this] {
        const Surprise gift{.text = T("Bu akşam film seçme hakkı sende 🎬"), .date = RunLoop::now()};
        director_.enqueue(0, std::nullopt,
                          [gift] { return std::make_shared<SurpriseScene>(gift); });
    });
    wait(22, [] {
        GiftTray& tray = GiftTray::shared();
        logLine("gifts on shelf: " + QString::number(tray.count()));
        // An empty shelf gets a gift of its own, so the step at 23.5 seconds has one to open.
        if (tray.count() == 0) {
            tray.add({.text = T("Raftan açılan sürpriz 🎁"), .date = RunLoop::now()}, true);
        }
    });
    wait(23.5, [] {
        // Floating windows are logged before the gift is opened, while the shelf is still as the
        // previous step left it.
        for (StageWindow* w : StageWindow::live()) {
            if (w->level() == WindowLevel::floating) {
                logLine("shelf window: " + Debug::rectText(w->frame()));
            }
        }
        if (auto first = GiftTray::shared().firstID()) GiftTray::shared().open(*first);
    });
    wait(28, [] {
        // The shown character's hug pose: every character has one, whether
        // built in or drawn, so the sample photo never goes missing.
        const QImage hug = Sprites::image(Pose::hug);
        // A null image is not compressed: the photo stays empty, the log says 0 bytes and the card
        // is shown with its text alone.
        const std::optional<QByteArray> photo =
            hug.isNull() ? std::nullopt : Surprise::compress(hug);
        logLine("photo bytes: " + QString::number(photo ? photo->size() : 0));
        SurpriseReveal::show({.text = T("Geçen yaz 🌊"), .photo = photo, .date = RunLoop::now()},
                             QPointF(1300, 100));
    });
    // Comes 1.5 seconds after the reveal, to give the card time to appear. A missing card and an
    // empty grab are logged alike, and then no file is written.
    wait(29.5, [dir] {
        PhotoCard* card = PhotoCard::visible();
        const QPixmap picture = card ? card->grab() : QPixmap();
        if (!card || picture.isNull()) {
            logLine("photo card missing");
            return;
        }
        picture.save(dir + "/photocard.png", "PNG");
        logLine("photo card frame: " + Debug::rectText(card->frame()));
        card->close();
    });
    QPointer<AppDelegate> self(this);
    wait(31, [self] {
        if (!self) return;
        self->director_.enqueue(
            0, std::nullopt, [] { return std::make_shared<KnockScene>(T("Kapıyı aç, geldim 😄")); });
    });
}

// Timetable: the session starts at once, the invite is made at 3 seconds, the status is logged at
// 15, a game move and a goal are made at 16, the synced state is logged at 34 and the pair is left
// at 40.
void AppDelegate::runCloudTest(const QString& dir) {
    // Set before the shared client is first used here and well before it starts.
    CloudTest::active() = true;
    QPointer<CoupleCloud> cloud(&CoupleCloud::shared());
    // The client's state once its first refresh has been answered, for the
    // scripts that only check the session.
    QObject::connect(
        cloud, &CoupleCloud::statusChanged, this,
        [cloud] {
            if (cloud) {
                logLine("CLOUD status: " + statusText(cloud->status()) +
                        " live: " + (cloud->live() ? "true" : "false"));
            }
        },
        Qt::SingleShotConnection);
    // Started after the connection above is made, so the first status change cannot be missed.
    // That connection ends itself after one signal.
    cloud->start();

    wait(3, [cloud, dir] {
        if (!cloud) return;
        // Every note that arrives is answered with a heart, after the shell has
        // dispatched it as usual.
        cloud->onEvent = [cloud, before = cloud->onEvent](const CloudEvent& event) {
            if (before) before(event);
            if (cloud && event.kind == EventKind::note) cloud->send(EventKind::heart);
        };
        // The heart handler is in place before the code is handed out, so a partner who joins
        // quickly still gets answers.
        inviteStep(cloud, dir);
    });
    wait(15, [cloud] {
        if (!cloud) return;
        logLine("CLOUD status: " + statusText(cloud->status()) +
                " live: " + (cloud->live() ? "true" : "false"));
    });
    wait(16, [] {
        GameStore& games = GameStore::shared();
        games.restartXOX();
        // The move below is made as Side::me, so a game that opens with the other side's turn is
        // restarted once more.
        if (games.state().xox.turn != Side::me) games.restartXOX();
        games.xox(0, Side::me);
        GoalStore::shared().create("🏖️", T("Test tatil"), 1000);
    });
    wait(34, [] {
        const XOXGame& xox = GameStore::shared().state().xox;
        QString board;
        // A dot is an empty cell, B this side's and O the partner's: with just cell 0 taken by
        // this side the text is B followed by dots.
        for (const auto& cell : xox.board) board += !cell ? "." : *cell == Side::me ? "B" : "O";
        logLine("SYNC app xox board: " + board + " turn: " + Sides::rawValue(xox.turn));
        QStringList entries;
        // At most the first three entries, and fewer when the list is shorter. An entry reads
        // text|ondan when the partner added it and text|benden otherwise.
        for (const ListItem& item : SharedList::shared().items().mid(0, 3)) {
            entries << SelfTestFiles::quoted(item.text + "|" +
                                             (item.byPartner ? "ondan" : "benden"));
        }
        logLine("SYNC app list: [" + entries.join(", ") + "]");
    });
    wait(40, [cloud, dir] { leaveStep(cloud, dir); });
}

// Each panel gets 1.2 seconds to settle: a step saves the panel opened by the one before it and
// then opens the next.
void AppDelegate::runPanelSnapshot(const QString& dir) {
    AvatarPanel::show(true, nullptr);
    wait(1.2, [dir] {
        Debug::saveContent(AvatarPanel::current(), dir + "/avatar.png");
        PairingPanel::show(std::nullopt);
    });
    QPointer<AppDelegate> self(this);
    wait(2.4, [self, dir] {
        Debug::saveContent(PairingPanel::current(), dir + "/pairing.png");
        PairingPanel::close();
        if (self) self->shell_.togglePopover();
    });
    wait(3.6, [self, dir] {
        // If the delegate is gone, a null widget is passed on in place of its window.
        Debug::saveContent(self ? self->shell_.homePanel().window() : nullptr, dir + "/home.png");
    });
}

void AppDelegate::runGamesFollowUp(const QString& dir) {
    PartnerPanel::show(arrivals_.partnerActions());
    // Cleared before the home panel opens; the pictures below go to the folder passed in instead.
    Debug::snapshotDir().clear();
    shell_.openHomeOn(HomePage::together);
    QPointer<AppDelegate> self(this);
    wait(1.2, [self, dir] {
        if (!self) return;
        Debug::saveContent(PartnerPanel::window(), dir + "/partner.png");
        Debug::saveContent(self->shell_.homePanel().window(), dir + "/together.png");
        logLine("panel snapshots saved");
        // Toggled twice with the start tab changed in between, so the panel is closed and then
        // opens anew on the send tab.
        PartnerPanel::toggle(self->arrivals_.partnerActions());
        PartnerView::startTab() = PartnerTab::send;
        PartnerPanel::toggle(self->arrivals_.partnerActions());
        // Counted from this step, so it runs about 2.2 seconds after the method was called. A
        // hidden panel is passed on as null rather than saved.
        wait(1, [dir] {
            QWidget* w = PartnerPanel::window();
            Debug::saveContent(w && w->isVisible() ? w : nullptr, dir + "/partner_send.png");
        });
    });
}
