// What the letter paper's controller keeps, sends and says, without a window.
#include "cloud/CoupleCloud.h"
#include "cloud/SharedDrawer.h"
#include "notes/CloudForward.h"
#include "notes/NotePaperSend.h"
#include "notes/Outbox.h"
#include "platform/Lang.h"
#include "support/SendClients.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

const QSizeF kCanvas(392, 282);
const QList<Stroke> kInk{Stroke{.points = {{10, 10}, {20, 20}}, .times = {0, 0.05}}};

// The history hands what it records to the client under test.
class NotePaperSendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Outbox::shared().clear();
        Outbox::shared().forward = [this](const OutItem& item) {
            if (cloud) CloudForward::forward(*cloud, item);
        };
    }
    void TearDown() override {
        Outbox::shared().forward = nullptr;
        Outbox::shared().clear();
    }

    VirtualTime time;
    SendClients clients;
    CoupleCloud* cloud = nullptr;
};

}  // namespace

TEST_F(NotePaperSendTest, TheLetterGoesOnlyWhereItCanReachThePartnerAndTheToastSaysSo) {
    const struct {
        const char* name;
        bool pairedKnown;
        bool sent;  // recorded in the drawer and the history, and queued
        QString toast;
    } states[] = {
        {"unpaired", false, false, T("Önce sevgilinle eşleş")},
        {"offline", true, true, SendOutcome::waitingText()},
    };
    const struct {
        const char* name;
        QString text;
        QList<Stroke> strokes;
    } letters[] = {
        {"typed", "Seni özledim", {}},
        {"handwritten", "", kInk},
        {"both", "Akşam erken gel", kInk},
    };
    for (const auto& state : states) {
        for (const auto& letter : letters) {
            SCOPED_TRACE(std::string(state.name) + ", " + letter.name);
            Outbox::shared().clear();
            const qsizetype drawer = SharedDrawer::shared().items().size();
            cloud = &clients.offline(state.pairedKnown);

            const NotePaperSend::Result result =
                NotePaperSend(*cloud).send(letter.text, letter.strokes, kCanvas);
            EXPECT_EQ(result.sent, state.sent);
            EXPECT_EQ(result.toast, state.toast);
            ASSERT_EQ(Outbox::shared().items().size(), state.sent ? 1 : 0);
            ASSERT_EQ(SharedDrawer::shared().items().size(), drawer + (state.sent ? 1 : 0));
            ASSERT_EQ(cloud->pendingCount(), state.sent ? 1 : 0);
            if (!state.sent) continue;

            const std::optional<QString> text =
                letter.text.isEmpty() ? std::nullopt : std::optional<QString>(letter.text);
            const std::optional<QList<Stroke>> strokes =
                letter.strokes.isEmpty() ? std::nullopt
                                         : std::optional<QList<Stroke>>(letter.strokes);
            const OutItem& kept = Outbox::shared().items()[0];
            EXPECT_EQ(kept.kind, OutItem::Kind::note);
            EXPECT_EQ(kept.text, text);
            EXPECT_EQ(kept.strokes, strokes);
            EXPECT_EQ(kept.canvas, kCanvas);
            EXPECT_EQ(SharedDrawer::shared().items().first().text,
                      letter.text.isEmpty() ? T("🖋️ El yazısı not") : letter.text);
            const CoupleCloud::Pending& entry = cloud->queue()[0];
            EXPECT_EQ(entry.kind, "note");
            EXPECT_EQ(entry.payload,
                      (CloudPayload{.text = text, .strokes = strokes, .canvas = kCanvas}));
        }
    }
}

TEST_F(NotePaperSendTest, APairedClientDeliversTheLetterAndSaysItWent) {
    if (!LocalBackend::built()) GTEST_SKIP() << "built without the backend";
    LocalBackend server;
    ASSERT_TRUE(server.start());
    cloud = clients.paired(server);
    ASSERT_NE(cloud, nullptr);
    const NotePaperSend::Result result = NotePaperSend(*cloud).send("Seni özledim", {}, kCanvas);
    EXPECT_TRUE(result.sent);
    EXPECT_EQ(result.toast, T("Notun ona gitti 💌"));
    EXPECT_EQ(Outbox::shared().items().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return clients.partnerEvents() == QStringList{"note"}; }));
}
