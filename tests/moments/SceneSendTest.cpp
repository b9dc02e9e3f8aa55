// What the moments' controller does for each kind the home panel sends by
// name, without a window: the cool-down, the history, the stamps and what
// the send came to.
#include "cloud/CoupleCloud.h"
#include "moments/MomentKinds.h"
#include "notes/Outbox.h"
#include "notes/StampBook.h"
#include "platform/EventKind.h"
#include "platform/Lang.h"
#include "stage/SendGate.h"
#include "support/SendClients.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"

#include <gtest/gtest.h>

namespace {

const struct Row {
    EventKind kind;
    MomentKinds::SendRequest request;
    EventKind recorded;
    std::optional<QString> text;  // as the history keeps it
    std::optional<double> minutes;
    qint64 hearts;  // added to the stamp book's heart counter
} kRows[] = {
    {EventKind::heart, {.text = "ignored"}, EventKind::heart, std::nullopt, std::nullopt, 1},
    {EventKind::missYou, {}, EventKind::missYou, std::nullopt, std::nullopt, 0},
    {EventKind::goodnight, {}, EventKind::goodnight, std::nullopt, std::nullopt, 0},
    {EventKind::knock, {.text = " Kapıyı aç "}, EventKind::knock, "Kapıyı aç", std::nullopt, 0},
    {EventKind::knock, {}, EventKind::knock, std::nullopt, std::nullopt, 0},
    {EventKind::peek, {}, EventKind::peek, std::nullopt, std::nullopt, 0},
    {EventKind::window, {}, EventKind::window, std::nullopt, std::nullopt, 0},
    {EventKind::notch, {}, EventKind::notch, std::nullopt, std::nullopt, 0},
    {EventKind::onMyWay, {.minutes = 25}, EventKind::onMyWay, std::nullopt, 25, 0},
};

}  // namespace

TEST(SceneSend, TheMomentsSendEachSceneAndTheJourneyByName) {
    SendClients clients;
    using K = EventKind;
    EXPECT_EQ(MomentKinds::sentKinds(),
              (QList<EventKind>{K::heart, K::missYou, K::goodnight, K::knock, K::peek, K::window,
                                K::notch, K::onMyWay}));
    // A kind not sent this way is not sent, and nothing is kept.
    Outbox::shared().clear();
    EXPECT_FALSE(MomentKinds::send(clients.offline(true), K::note, {}).sent);
    EXPECT_TRUE(Outbox::shared().items().isEmpty());
}

TEST(SceneSend, AMomentGoesOncePerCoolDownAndOnlyWhenThereIsAPairToReach) {
    VirtualTime time;
    SendClients clients;
    const struct {
        const char* name;
        bool pairedKnown;
        bool coolingDown;  // one of the same kind went a moment ago
        bool sent;
        SendOutcome outcome;
        std::optional<QString> told;  // at once, where the press was
    } states[] = {
        // Without a pair nothing flies, is kept or cools down.
        {"unpaired", false, false, false, SendOutcome::notPaired(), T("Önce sevgilinle eşleş")},
        {"offline", true, false, true, SendOutcome::waiting(), std::nullopt},
        {"cooling down", true, true, false, SendOutcome{}, std::nullopt},
    };
    for (const auto& state : states) {
        CoupleCloud& cloud = clients.offline(state.pairedKnown);
        for (const Row& row : kRows) {
            SCOPED_TRACE(std::string(state.name) + ", " + EventKinds::wire(row.kind).toStdString());
            SendGate::resetForTesting();
            Outbox::shared().clear();
            const QString key = EventKinds::coolDownKey(row.kind);
            if (state.coolingDown) {
                ASSERT_TRUE(SendGate::allow(key));
            }
            const qint64 hearts = StampBook::shared().counter("hearts");
            int closed = 0;
            MomentKinds::SendRequest request = row.request;
            request.close = [&closed] { ++closed; };

            const MomentKinds::SendResult result = MomentKinds::send(cloud, row.kind, request);
            EXPECT_EQ(result.sent, state.sent);
            EXPECT_EQ(result.outcome, state.outcome);
            if (state.told) {
                EXPECT_EQ(toastText(), *state.told);
            }
            EXPECT_EQ(closed, state.sent ? 1 : 0);
            EXPECT_EQ(StampBook::shared().counter("hearts") - hearts, state.sent ? row.hearts : 0);
            ASSERT_EQ(Outbox::shared().items().size(), state.sent ? 1 : 0);
            if (state.sent) {
                const OutItem& kept = Outbox::shared().items()[0];
                EXPECT_EQ(kept.kind, row.recorded);
                EXPECT_EQ(kept.text, row.text);
                EXPECT_EQ(kept.minutes, row.minutes);
                // The cool-down is spent.
                EXPECT_FALSE(SendGate::allow(key));
            } else if (!state.coolingDown) {
                EXPECT_TRUE(SendGate::allow(key)) << "the cool-down was not spent";
            }
            RunLoop::advance(5);  // the flight lands and its toast goes
        }
    }
    Outbox::shared().clear();
}
