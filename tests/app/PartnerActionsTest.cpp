/*
 * Checks that simulated partner actions enter the app through the arrivals dispatcher. Every test
 * sets up virtual time, reset send gates and a freshly launched delegate, then acts through
 * partnerActions(). Some tests snooze first, so that events can be read in deferred() before a
 * wake and housekeeping() let them out. The gift tests do not snooze: they advance the clock by a
 * tenth of a second and look at the director's current scene.
 */
#include "ArrivalsFixture.h"
#include "app/Quiet.h"
#include "moments/Surprise.h"
#include "moments/SurpriseScene.h"
#include "notes/SharedDrawer.h"
#include "platform/EventKind.h"
#include "platform/Services.h"
#include "stage/SendGate.h"
#include "support/ImageFixtures.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One action and the event it must produce. A row with {} as payload still checks something: the
// action must not fill in text, lines or minutes of its own.
struct Row {
    const char* name;
    std::function<void(const PartnerActions&)> act;
    EventKind kind;
    CloudPayload payload;
};

}  // namespace

// The partner's side arrives as the partner's own events do: while snoozed
// each one waits in the dispatcher's held-back queue with the payload a
// real arrival carries, and it plays once the snooze ends.
TEST(PartnerActions, EveryActionReachesTheArrivalsDispatcher) {
    const QList<GameLine> lines{GameLine{.points = {{1, 2}, {3, 4}}}};
    // The two knock rows pin the note's handling: an empty note gives an empty payload, while " Aç
    // " keeps its outer spaces, so trimming it would fail.
    const Row rows[] = {
        {"heart", [](const PartnerActions& p) { p.heart(); }, EventKind::heart, {}},
        {"miss you", [](const PartnerActions& p) { p.missYou(); }, EventKind::missYou, {}},
        {"good night", [](const PartnerActions& p) { p.goodnight(); }, EventKind::goodnight, {}},
        {"knock", [](const PartnerActions& p) { p.knock(""); }, EventKind::knock, {}},
        {"knock with a note", [](const PartnerActions& p) { p.knock(" Aç "); }, EventKind::knock,
         CloudPayload{.text = " Aç "}},
        {"peek", [](const PartnerActions& p) { p.visit(EventKind::peek); }, EventKind::peek, {}},
        {"window",
         [](const PartnerActions& p) { p.visit(EventKind::window); },
         EventKind::window,
         {}},
        {"notch", [](const PartnerActions& p) { p.visit(EventKind::notch); }, EventKind::notch, {}},
        {"surprise",
         [lines](const PartnerActions& p) { p.surprise(Surprise{.text = "Sana", .lines = lines}); },
         EventKind::surprise, CloudPayload{.text = "Sana", .lines = lines}},
        {"on my way", [](const PartnerActions& p) { p.journey(15, "Ekmek aldım"); },
         EventKind::onMyWay, CloudPayload{.text = "Ekmek aldım", .minutes = 15}},
        {"clip", [](const PartnerActions& p) { p.clip("https://example.org"); }, EventKind::clip,
         CloudPayload{.text = "https://example.org"}},
    };
    for (const Row& row : rows) {
        // Every row starts afresh. Two rows share the knock kind, and a cool-down left by the
        // first could stop the second.
        VirtualTime vt;
        SendGate::resetForTesting();
        LaunchedDelegate a;
        a.launch();
        // The snooze has to come before the action, or the event would play instead of waiting
        // where the test can read it.
        Quiet::snooze(60);
        row.act(a.delegate.arrivals().partnerActions());
        // Asserted, not expected, because first() must not be called on an empty list.
        ASSERT_EQ(a.delegate.arrivals().deferred().size(), 1) << row.name;
        const CloudEvent& held = a.delegate.arrivals().deferred().first();
        EXPECT_EQ(held.kind, row.kind) << row.name;
        EXPECT_EQ(held.payload, row.payload) << row.name;

        Quiet::wake();
        a.delegate.arrivals().housekeeping();
        EXPECT_TRUE(a.delegate.arrivals().deferred().isEmpty()) << row.name;
    }
}

// Covers the limits on repeated partner hearts, then a clip that arrives while nothing is held
// back.
TEST(PartnerActions, PlayfulMomentsKeepTheirOwnCoolDownAndClipsReachTheDrawer) {
    VirtualTime vt;
    SendGate::resetForTesting();
    LaunchedDelegate a;
    a.launch();
    Quiet::snooze(60);
    const PartnerActions p = a.delegate.arrivals().partnerActions();
    p.heart();
    p.heart();  // within 8 s: only the warning
    EXPECT_EQ(a.delegate.arrivals().deferred().size(), 1);
    // Nine seconds outlast the 8 s cool-down, so the third heart is the second one held.
    RunLoop::advance(9);
    p.heart();
    EXPECT_EQ(a.delegate.arrivals().deferred().size(), 2);
    // The user's own heart gate is a different one.
    EXPECT_TRUE(SendGate::allow(EventKinds::coolDownKey(EventKind::heart)));

    Quiet::wake();
    a.delegate.arrivals().housekeeping();
    // The drawer is shared and may already hold items, so the test compares with the count before
    // the clip.
    const int before = int(SharedDrawer::shared().items().size());
    p.clip("kod 1234");
    ASSERT_EQ(int(SharedDrawer::shared().items().size()), before + 1);
    // The new item is expected at the front, and sent is false because it came from the partner.
    const SharedItem& item = SharedDrawer::shared().items().first();
    EXPECT_FALSE(item.sent);
    EXPECT_EQ(item.text, "kod 1234");
}

// A gift's photo has no backend to come from: it reaches the gift scene
// without a download, once.
TEST(PartnerActions, AGiftsPhotoReachesTheGiftSceneWithoutTheBackend) {
    VirtualTime vt;
    SendGate::resetForTesting();
    LaunchedDelegate a;
    a.launch();
    const QByteArray jpeg = ImageFixtures::solid({40, 30}, Qt::red, "JPEG");
    a.delegate.arrivals().partnerActions().surprise(Surprise{.text = "Aç", .photo = jpeg});
    RunLoop::advance(0.1);
    // The cast gives null when no scene is playing or when it is of another type, so the assert
    // below guards each later access.
    auto scene = std::dynamic_pointer_cast<SurpriseScene>(a.delegate.director().current());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->surprise().photo, jpeg);
    EXPECT_EQ(scene->surprise().text, "Aç");
    EXPECT_FALSE(scene->surprise().photoPath);
}

// What is no picture is not kept with the gift; a gift of nothing else is no gift.
TEST(PartnerActions, AGiftsPhotoThatIsNoPictureIsDropped) {
    // With words the gift plays without its photo; with the photo alone no scene may appear.
    for (const bool words : {true, false}) {
        SCOPED_TRACE(words ? "with words" : "photo only");
        VirtualTime vt;
        SendGate::resetForTesting();
        LaunchedDelegate a;
        a.launch();
        // The junk opens with the two bytes that start a JPEG, so a check of those alone would
        // take it for a picture.
        const QByteArray junk("\xFF\xD8 not really a picture");
        Surprise gift{.photo = junk};
        if (words) gift.text = "Aç";
        a.delegate.arrivals().partnerActions().surprise(gift);
        RunLoop::advance(0.1);
        auto scene = std::dynamic_pointer_cast<SurpriseScene>(a.delegate.director().current());
        EXPECT_EQ(bool(scene), words);
        if (scene) {
            EXPECT_FALSE(scene->surprise().photo);
            EXPECT_EQ(scene->surprise().text, "Aç");
        }
        // An absent scene could also mean a queued one, so the queue must be empty too.
        EXPECT_EQ(a.delegate.director().waiting(), 0);
        Services::reset();
    }
}
