// What the surprise and voice panels' controllers send, keep and say in
// every state a send can meet, without a window.
#include "cloud/CoupleCloud.h"
#include "moments/PartnerSketch.h"
#include "moments/Surprise.h"
#include "moments/SurpriseSend.h"
#include "moments/VoiceSend.h"
#include "notes/Outbox.h"
#include "platform/Lang.h"
#include "stage/SendGate.h"
#include "support/SendClients.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// What a press of the send button came to.
struct Answer {
    bool sent;
    // No value means that the press is answered with silence, as happens during a cool-down.
    std::optional<QString> toast;
};

// One controller: its cool-down, a send through it, and what it queues and
// keeps in the history.
struct Sender {
    const char* name;
    // The SendGate name the controller uses. Tests spend and probe the cool-down under it, so a
    // different name here would test nothing.
    const char* coolDown;
    std::function<Answer(CoupleCloud&)> send;
    // Toast expected when the partner can be reached now; the offline text is the same for both
    // controllers and stands in the test.
    QString delivered;
    // Checks the queue entry that an offline send leaves behind.
    std::function<void(const CoupleCloud::Pending&)> queued;
    QString history;
};

// The length is given by hand: 3 escaped bytes, a space and 4 letters make 8.
const QByteArray kPhoto("\xFF\xD8\xFF jpeg", 8);
// The data begins with a zero byte, so without the explicit length of 16 (4 + 12) it would be read
// as empty. The literal is split after \x20 because the following f would otherwise be taken as
// another hex digit.
const QByteArray kAudio(
    "\0\0\0\x20"
    "ftypM4A take",
    16);
const QList<GameLine> kLines{GameLine{{QPointF(1, 2), QPointF(30, 40)}}};

// Built at each call, so the T() texts are looked up while a test runs and not during static
// initialisation.
QList<Sender> senders() {
    return {
        {"surprise", "surprise",
         [](CoupleCloud& cloud) {
             const auto r = SurpriseSend(cloud).send(
                 Surprise{.text = "Bak!", .lines = kLines, .photo = kPhoto});
             return Answer{r.sent, r.toast};
         },
         T("Sürprizin yolda 🎁"),
         [](const CoupleCloud::Pending& entry) {
             EXPECT_EQ(entry.kind, "surprise");
             // The photo travels beside the payload, not inside it, so it is compared on its own.
             EXPECT_EQ(entry.payload, (CloudPayload{.text = "Bak!", .lines = kLines}));
             EXPECT_EQ(entry.photo, kPhoto);
             EXPECT_EQ(entry.audio, std::nullopt);
         },
         T("📷 Fotoğraf") + " · Bak!"},
        {"voice", "voice",
         [](CoupleCloud& cloud) {
             const auto r = VoiceSend(cloud).send(kAudio, 7.4);
             return Answer{r.sent, r.toast};
         },
         T("Sesli notun gitti 🎙️"),
         [](const CoupleCloud::Pending& entry) {
             EXPECT_EQ(entry.kind, "voice");
             // The payload keeps the exact 7.4 s, while the history line shows whole seconds,
             // 0:07.
             EXPECT_EQ(entry.payload, (CloudPayload{.seconds = 7.4}));
             EXPECT_EQ(entry.photo, std::nullopt);
             EXPECT_EQ(entry.audio, kAudio);
         },
         T("🎙️ Sesli not · %@", QString("0:07"))},
    };
}

// Clears the shared history before and after each test, and makes clients of its own. Each
// offline() call is expected to give an empty queue, which is why the tests can check for exactly
// 0 or 1 entries.
class MomentSend : public ::testing::Test {
  protected:
    void SetUp() override {
        SendGate::resetForTesting();
        Outbox::shared().clear();
    }
    void TearDown() override { Outbox::shared().clear(); }

    VirtualTime time;
    SendClients clients;
};

}  // namespace

// Runs each controller through each state, 2 * 3 = 6 combinations. Queue, history and cool-down
// must agree: a moment that went leaves its mark in all three, a refused one in none.
TEST_F(MomentSend, OnlyAMomentThatCanReachThePartnerIsQueuedKeptAndSpendsTheCoolDown) {
    const struct {
        const char* name;
        bool pairedKnown;
        bool coolingDown;  // one of the same kind went a moment ago
        bool sent;
        std::optional<QString> toast;
    } states[] = {
        {"unpaired", false, false, false, T("Önce sevgilinle eşleş")},
        {"offline", true, false, true, SendOutcome::waitingText()},
        {"cooling down", true, true, false, std::nullopt},
    };
    for (const Sender& sender : senders()) {
        for (const auto& state : states) {
            SCOPED_TRACE(std::string(sender.name) + ", " + state.name);
            SendGate::resetForTesting();
            Outbox::shared().clear();
            if (state.coolingDown) {
                // Asking once spends the cool-down, which puts the sender into the state this row
                // needs.
                ASSERT_TRUE(SendGate::allow(sender.coolDown));
            }
            CoupleCloud& cloud = clients.offline(state.pairedKnown);

            const Answer answer = sender.send(cloud);
            EXPECT_EQ(answer.sent, state.sent);
            EXPECT_EQ(answer.toast, state.toast);
            ASSERT_EQ(cloud.pendingCount(), state.sent ? 1 : 0);
            ASSERT_EQ(Outbox::shared().items().size(), state.sent ? 1 : 0);
            if (state.sent) {
                // Index 0 exists because the size assertions above end the test otherwise.
                sender.queued(cloud.queue()[0]);
                EXPECT_EQ(Outbox::shared().items()[0].text, sender.history);
            }
            // Spent by a moment that went, and only by one.
            EXPECT_EQ(SendGate::allow(sender.coolDown), !state.sent && !state.coolingDown);
        }
    }
}

TEST_F(MomentSend, APairedClientDeliversTheMomentAndSaysItIsOnItsWay) {
    if (!LocalBackend::built()) GTEST_SKIP() << "built without the backend";
    LocalBackend server;
    ASSERT_TRUE(server.start());
    CoupleCloud* cloud = clients.paired(server);
    ASSERT_NE(cloud, nullptr);
    // Grows with each sender and is compared as a whole: first surprise, then surprise and voice.
    // This also catches a wrong order or a repeated event. It works because the sender names equal
    // the event kinds.
    QStringList delivered;
    for (const Sender& sender : senders()) {
        SCOPED_TRACE(sender.name);
        const Answer answer = sender.send(*cloud);
        EXPECT_TRUE(answer.sent);
        EXPECT_EQ(answer.toast, sender.delivered);
        delivered << sender.name;
        // Delivery goes through the server and finishes later than send(), so the partner's side
        // is polled.
        EXPECT_TRUE(waitUntil([&] { return clients.partnerEvents() == delivered; }));
    }
}

TEST_F(MomentSend, TheHistoryShowsASurpriseByItsWordsPhotoAndDrawing) {
    const struct {
        const char* name;
        Surprise surprise;
        QString text;
        bool strokes;
    } rows[] = {
        {"words", Surprise{.text = "Bak!"}, "Bak!", false},
        {"a photo", Surprise{.photo = kPhoto}, T("📷 Fotoğraf"), false},
        {"a photo with words", Surprise{.text = "Bak!", .photo = kPhoto},
         T("📷 Fotoğraf") + " · Bak!", false},
        {"a drawing", Surprise{.text = "", .lines = kLines}, "", true},
    };
    // One client serves all rows. Its queue keeps growing, but only the history is checked here,
    // and that is cleared for each row.
    CoupleCloud& cloud = clients.offline(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share the surprise cool-down; without the reset the second send would be
        // refused.
        SendGate::resetForTesting();
        Outbox::shared().clear();
        ASSERT_TRUE(SurpriseSend(cloud).send(row.surprise).sent);
        ASSERT_EQ(Outbox::shared().items().size(), 1);
        const OutItem& kept = Outbox::shared().items()[0];
        EXPECT_EQ(kept.kind, EventKind::surprise);
        // An absent text and an empty one count as the same, which the drawing row relies on.
        EXPECT_EQ(kept.text.value_or(QString()), row.text);
        EXPECT_EQ(kept.strokes.has_value(), row.strokes);
        if (row.strokes) {
            // Stored points mean something only relative to the canvas size, so strokes must be
            // kept with it.
            EXPECT_EQ(kept.canvas, PartnerSketch::kCanvas);
        }
    }
}
