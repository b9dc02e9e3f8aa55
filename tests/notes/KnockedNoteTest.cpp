#include "notes/KnockedNote.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/Services.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(KnockedNote, ANoteNotYetHandedOffWaitsSealedAfterARelaunch) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    KnockScene::HandOff played = KnockedNote::kept("açtın");
    KnockScene::HandOff waiting = KnockedNote::kept("  kuyrukta  ");
    played("açtın", RunLoop::now(), std::nullopt);
    ASSERT_EQ(SealedTray::shared().count(), 1);

    // The program quits with the second knock still queued, and starts again.
    Services::reset();
    ReminderStore::shared().start();
    KnockedNote::restoreKept();
    ASSERT_EQ(SealedTray::shared().count(), 1);
    const auto letter = ReminderStore::shared().reminder(SealedTray::shared().order().front());
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->text, "kuyrukta");
    EXPECT_EQ(letter->kind, Reminder::Kind::partner);
    EXPECT_EQ(letter->sealed, true);

    // Restored once only.
    Services::reset();
    KnockedNote::restoreKept();
    EXPECT_EQ(SealedTray::shared().count(), 0);
    (void)waiting;
}
