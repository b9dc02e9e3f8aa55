/*
 * Sends each scene moment through the home panel's actions on a fake desktop and checks the toast,
 * the outbox and the cool-down, with and without a known pair. After a press the run loop is
 * stepped past the flight, the outcome is read, and a longer step follows before the next row. The
 * outbox and the send gate are shared by the whole process, so items are counted against the
 * number before the press.
 */
#include "app/AppDelegate.h"
#include "cloud/CoupleCloud.h"
#include "moments/MomentKinds.h"
#include "notes/Outbox.h"
#include "notes/Portal.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/SendGate.h"
#include "support/FakeDesktop.h"
#include "support/SendStates.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"

#include <gtest/gtest.h>

TEST(HomeActionsEffects, EachSceneMomentIsGatedFlownToastedAndRecorded) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo"});
    const HomeActions actions = delegate.shell().makeHomeActions();
    // As the home panel's tiles send them: from the panel, which goes once
    // the moment does.
    const auto press = [&actions](EventKind kind) {
        MomentKinds::send(kind, {.from = actions.origin(), .close = actions.close});
    };
    // The key is the name the send gate counts under; only windowSit has one that differs from its
    // row name.
    const struct {
        const char* name;
        const char* key;
        EventKind kind;
    } rows[] = {
        {"heart", "heart", EventKind::heart},
        {"missYou", "missYou", EventKind::missYou},
        {"goodnight", "goodnight", EventKind::goodnight},
        {"peek", "peek", EventKind::peek},
        {"windowSit", "window", EventKind::window},
        {"notch", "notch", EventKind::notch},
    };
    // The client has no status from the backend here: without a pair known
    // from before the moments are refused, with one they wait.
    const auto states = sendStates();
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        Settings::set(pairedKnown, state.pairedKnown);
        // Otherwise a key used under an earlier state could still be cooling down, and its press
        // would send nothing.
        SendGate::resetForTesting();
        for (const auto& r : rows) {
            const int before = int(Outbox::shared().items().size());
            press(r.kind);
            RunLoop::advance(Portal::kFlightSeconds + 0.05);
            EXPECT_EQ(toastText(), state.toast) << r.name;
            // A refused moment leaves no item and must not start the cool-down, so it can be sent
            // at once when a pair is known.
            if (!state.pairedKnown) {
                EXPECT_EQ(int(Outbox::shared().items().size()), before) << r.name;
                EXPECT_TRUE(SendGate::allow(r.key)) << r.name << " spent its cool-down";
                RunLoop::advance(Portal::kSeconds + 2.5);
                continue;
            }
            // An assertion, because first() below needs an item to be there; the newest one stands
            // first.
            ASSERT_EQ(int(Outbox::shared().items().size()), before + 1) << r.name;
            EXPECT_EQ(Outbox::shared().items().first().kind, r.kind) << r.name;
            EXPECT_FALSE(Outbox::shared().items().first().text) << r.name;

            // The same key is now cooling down: a second press sends nothing.
            press(r.kind);
            RunLoop::advance(Portal::kFlightSeconds + 0.05);
            EXPECT_EQ(int(Outbox::shared().items().size()), before + 1) << r.name << " twice";
            EXPECT_FALSE(SendGate::allow(r.key)) << r.name << " gated under " << r.key;
            RunLoop::advance(Portal::kSeconds + 2.5);
        }
    }
    Settings::remove(pairedKnown);
}
