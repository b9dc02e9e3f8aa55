// What the panels and cards that send a moment leave behind and tell the
// user when the moment cannot go to the partner now.
#include "cloud/CoupleCloud.h"
#include "moments/PanelFrame.h"
#include "moments/PhotoCard.h"
#include "moments/SurpriseComposer.h"
#include "moments/SurprisePanel.h"
#include "moments/SurpriseReveal.h"
#include "moments/VoicePanel.h"
#include "moments/VoiceRecorder.h"
#include "notes/Outbox.h"
#include "notes/Portal.h"
#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/SendGate.h"
#include "support/FakeDesktop.h"
#include "support/ImageFixtures.h"
#include "support/LocalBackend.h"
#include "support/SendStates.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Runs each test on virtual time, with fake audio devices, fresh cool-downs and no known pair. The
// client queue, the history and the panels are shared beyond one test, so tests compare against
// counts taken just before they act, and TearDown closes what is still open.
class MomentOutcome : public ::testing::Test {
  protected:
    void SetUp() override {
        // The factory holds its own shared pointer to the script, so what a test later writes to
        // mic reaches the recorder made here.
        AudioRecorder::useFactory([s = mic] { return std::make_unique<FakeAudioRecorder>(s); });
        AudioPlayer::useFactory([s = speaker] { return std::make_unique<FakeAudioPlayer>(s); });
        SendGate::resetForTesting();
        setPairedKnown(false);
    }
    void TearDown() override {
        VoicePanel::close();
        if (SurprisePanel* panel = SurprisePanel::current()) panel->close();
        // Widgets left for deferred deletion go only when posted events are delivered. Flushing
        // here destroys them while the fakes and virtual time still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AudioRecorder::useFactory(nullptr);
        AudioPlayer::useFactory(nullptr);
        // The key is removed, not set to false, so later tests start without any stored value.
        Settings::remove(CloudProfile::current().key(CoupleCloud::kPairedKnownKey));
    }

    // Without a status from the backend the client counts as offline: a pair
    // known from before makes its moments wait, none refuses them.
    static void setPairedKnown(bool known) {
        Settings::set(CloudProfile::current().key(CoupleCloud::kPairedKnownKey), known);
    }
    // The first press starts the take and the second ends it. Between them the fake's time and the
    // run loop move together in 20 steps of 0.1 s, which makes a take of 2 s.
    void recordTake() {
        VoicePanel::pressRecord();
        for (int i = 1; i <= 20; ++i) {
            mic->time = i * 0.1;
            RunLoop::advance(0.1);
        }
        VoicePanel::pressRecord();
    }
    // What the shared client queued from `from` on.
    static QList<CoupleCloud::Pending> sent(qsizetype from) {
        return CoupleCloud::shared().queue().mid(from);
    }
    int liked() const {
        int n = 0;
        for (const CoupleCloud::Pending& entry : sent(sentFrom)) n += entry.kind == "liked";
        return n;
    }

    // Declared first, so virtual time is in place before the other members are built and goes away
    // after them.
    VirtualTime time;
    FakeDesktop desk{{laptop()}};
    std::shared_ptr<FakeAudioRecorder::Script> mic = std::make_shared<FakeAudioRecorder::Script>();
    std::shared_ptr<FakeAudioPlayer::Script> speaker = std::make_shared<FakeAudioPlayer::Script>();
    // Queue length before the act under test. liked() counts from here, so a test must set it
    // first; left at 0, older entries would count too.
    qsizetype sentFrom = 0;
};

}  // namespace

// Both rows follow one path: make something, press send, then check that the panel still holds it,
// that queue and history have not grown, and that the toast asks the user to pair first.
TEST_F(MomentOutcome, WithoutAPairAVoiceNoteOrSurpriseStaysInItsPanelAndNothingClaimsItWent) {
    // Filled in by the voice row's prepare and read by its intact check. It stands outside the
    // table because both lambdas refer to it.
    QString take;
    const struct {
        const char* name;
        const char* coolDown;
        std::function<void()> prepare;
        std::function<void()> send;
        std::function<bool()> intact;
    } rows[] = {
        {"voice", "voice",
         [&] {
             VoicePanel::show();
             recordTake();
             take = VoicePanel::recorder()->file().value_or(QString());
         },
         [] { VoicePanel::send(); },
         [&] {
             return VoicePanel::current() && VoicePanel::recorder()->file() == take &&
                    QFile::exists(take);
         }},
        {"surprise", "surprise",
         [] {
             SurprisePanel::show();
             SurprisePanel::current()->composer()->setText("Bak!");
         },
         [] { SurprisePanel::current()->composer()->send(); },
         [] {
             return SurprisePanel::current() &&
                    SurprisePanel::current()->composer()->text() == "Bak!";
         }},
    };
    CoupleCloud& cloud = CoupleCloud::shared();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        r.prepare();
        // Proves the check can hold before the send; otherwise a failure afterwards would say
        // nothing about sending.
        ASSERT_TRUE(r.intact());
        const int queued = cloud.pendingCount();
        const qsizetype history = Outbox::shared().items().size();
        r.send();
        // Lets the time of a portal flight pass, so a panel that closes only after the flight
        // would be caught as well.
        RunLoop::advance(Portal::kFlightSeconds + 0.05);
        EXPECT_TRUE(r.intact()) << "the panel and what was made in it stay";
        EXPECT_EQ(cloud.pendingCount(), queued);
        EXPECT_EQ(Outbox::shared().items().size(), history);
        EXPECT_EQ(toastText(), T("Önce sevgilinle eşleş"));
        // A successful allow() itself spends the cool-down, so it comes last and is asked once for
        // each row.
        EXPECT_TRUE(SendGate::allow(r.coolDown)) << "the cool-down was not spent";
    }
}

TEST_F(MomentOutcome, WhileOfflineAVoiceNoteIsQueuedAndSaidToWait) {
    setPairedKnown(true);
    CoupleCloud& cloud = CoupleCloud::shared();
    // The shared queue may already hold entries, so only the difference of one is checked.
    const int queued = cloud.pendingCount();
    VoicePanel::show();
    recordTake();
    VoicePanel::send();
    EXPECT_EQ(VoicePanel::current(), nullptr);
    EXPECT_EQ(cloud.pendingCount(), queued + 1);
    EXPECT_EQ(toastText(), T("Bağlantı yok; gönderdiklerin bağlanınca ona gider ⏳"));
}

// For each send state a photo card is shown and its love button pressed three times. With a known
// pair exactly one liked event may be queued; without one, none, and the card stays.
TEST_F(MomentOutcome, LikingAPhotoSendsOneLikedEventHoweverOftenItIsClickedAndNoneUnpaired) {
    for (const SendState& r : sendStates()) {
        SCOPED_TRACE(r.name);
        setPairedKnown(r.pairedKnown);
        // Taken anew for each state, because entries queued in earlier rounds remain in the shared
        // queue.
        sentFrom = CoupleCloud::shared().pendingCount();
        SurpriseReveal::show(
            Surprise{.text = "Deniz", .photo = ImageFixtures::solid({40, 30}, Qt::blue, "JPEG")},
            QPointF());
        // The photo is decoded away from the main thread first.
        ASSERT_TRUE(waitUntil([] { return PhotoCard::visible() != nullptr; }));
        // Becomes null if the card is destroyed, so the later comparison never holds a dangling
        // address.
        QPointer<PhotoCard> card = PhotoCard::visible();
        RunLoop::advance(0.5);
        const QPointF at = card->loveButton().center();
        // No virtual time passes between the presses, so the second and third arrive before
        // anything scheduled by the first has run.
        for (int click = 0; click < 3; ++click) {
            QMouseEvent press(QEvent::MouseButtonPress, at, card->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(card, &press);
        }
        RunLoop::advance(Portal::kFlightSeconds + 0.05);
        EXPECT_EQ(toastText(), r.toast);
        if (!r.pairedKnown) {
            // Nothing went: the photo stays to be liked once there is a pair.
            EXPECT_EQ(liked(), 0);
            EXPECT_EQ(PhotoCard::visible(), card.data());
            // Lets the card's time run out and destroys it. Otherwise the next round's wait would
            // be met at once by this old card.
            RunLoop::advance(PhotoCard::kSeconds + 1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            continue;
        }
        EXPECT_EQ(liked(), 1);
        // last() needs a non-empty list, so the test stops here if nothing was queued.
        ASSERT_FALSE(sent(sentFrom).isEmpty());
        EXPECT_EQ(sent(sentFrom).last().payload.text, "Deniz");
        RunLoop::advance(PhotoCard::kSeconds + 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
