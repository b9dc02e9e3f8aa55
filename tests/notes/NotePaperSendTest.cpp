// What the letter paper's controller keeps, sends and says, without a window.
#include "cloud/CoupleCloud.h"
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

TEST_F(NotePaperSendTest, TheLetterIsKeptAndSentAndTheToastSaysWhereItIs) {
    const struct {
        const char* name;
        bool pairedKnown;
        QString toast;
        bool queued;
    } states[] = {
        {"unpaired", false, T("Eşleşene kadar notun bu bilgisayarda kalır"), false},
        {"offline", true, SendOutcome::waitingText(), true},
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
            cloud = &clients.offline(state.pairedKnown);

            EXPECT_EQ(NotePaperSend(*cloud).send(letter.text, letter.strokes, kCanvas),
                      state.toast);
            const std::optional<QString> text =
                letter.text.isEmpty() ? std::nullopt : std::optional<QString>(letter.text);
            const std::optional<QList<Stroke>> strokes =
                letter.strokes.isEmpty() ? std::nullopt
                                         : std::optional<QList<Stroke>>(letter.strokes);
            ASSERT_EQ(Outbox::shared().items().size(), 1) << "kept in the history in any case";
            const OutItem& kept = Outbox::shared().items()[0];
            EXPECT_EQ(kept.kind, OutItem::Kind::note);
            EXPECT_EQ(kept.text, text);
            EXPECT_EQ(kept.strokes, strokes);
            EXPECT_EQ(kept.canvas, kCanvas);
            ASSERT_EQ(cloud->pendingCount(), state.queued ? 1 : 0);
            if (!state.queued) continue;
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
    EXPECT_EQ(NotePaperSend(*cloud).send("Seni özledim", {}, kCanvas), T("Notun ona gitti 💌"));
    EXPECT_EQ(Outbox::shared().items().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return clients.partnerEvents() == QStringList{"note"}; }));
}
