#include "app/AppDelegate.h"
#include "notes/Outbox.h"
#include "notes/Portal.h"
#include "platform/RunLoop.h"
#include "stage/SendGate.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"

#include <gtest/gtest.h>

TEST(HomeActionsEffects, EachSceneMomentIsGatedFlownToastedAndRecorded) {
    LaptopDesktop d;
    AppDelegate delegate({"zinvo"});
    const HomeActions actions = delegate.makeHomeActions();
    const struct {
        const char* name;
        HomeActions::Action HomeActions::*action;
        const char* key;
        const char* toast;
        OutItem::Kind kind;
    } rows[] = {
        {"heart", &HomeActions::heart, "heart", "Kalbin ona gitti ❤️", OutItem::Kind::heart},
        {"missYou", &HomeActions::missYou, "missYou", "Onu özlediğini söyledin 🥺",
         OutItem::Kind::missYou},
        {"goodnight", &HomeActions::goodnight, "goodnight", "İyi geceler dedin 🌙",
         OutItem::Kind::goodnight},
        {"peek", &HomeActions::peek, "peek", "Karakterin onun ekranının altından bakacak 👀",
         OutItem::Kind::peek},
        {"windowSit", &HomeActions::windowSit, "window",
         "Karakterin onun penceresine oturacak 🪟", OutItem::Kind::window},
        {"notch", &HomeActions::notch, "notch", "Karakterin onun notch'undan sarkacak 👋",
         OutItem::Kind::notch},
    };
    for (const auto& r : rows) {
        const int before = int(Outbox::shared().items().size());
        (actions.*(r.action))();
        RunLoop::advance(Portal::kFlightSeconds + 0.05);
        EXPECT_EQ(toastText(), QString(r.toast)) << r.name;
        ASSERT_EQ(int(Outbox::shared().items().size()), before + 1) << r.name;
        EXPECT_EQ(Outbox::shared().items().first().kind, r.kind) << r.name;
        EXPECT_FALSE(Outbox::shared().items().first().text) << r.name;

        // The same key is now cooling down: a second press sends nothing.
        (actions.*(r.action))();
        RunLoop::advance(Portal::kFlightSeconds + 0.05);
        EXPECT_EQ(int(Outbox::shared().items().size()), before + 1) << r.name << " twice";
        EXPECT_FALSE(SendGate::allow(r.key)) << r.name << " gated under " << r.key;
        RunLoop::advance(Portal::kSeconds + 2.5);
    }
}
