#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/NotificationHub.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(SealedTray, RowWidthIs108PerLetterPlus6) {
    VirtualTime vt;
    SealedTray tray;
    const std::pair<int, double> rows[] = {{0, 0}, {1, 114}, {2, 222}, {3, 330}};
    int added = 0;
    for (auto [letters, width] : rows) {
        while (added < letters) {
            tray.add(Reminder{.kind = Reminder::Kind::partner, .due = RunLoop::now()});
            ++added;
        }
        EXPECT_EQ(tray.count(), letters);
        EXPECT_DOUBLE_EQ(tray.rowWidth(), width) << letters << " letters";
    }
}

TEST(SealedTray, AddSealsTheStoredLetterOnceAndAnnouncesIt) {
    VirtualTime vt;
    Reminder letter{.kind = Reminder::Kind::partner, .text = "Mühürlü", .due = RunLoop::now()};
    ReminderStore::shared().add(letter);
    QSignalSpy arrived(&NotificationHub::shared(), &NotificationHub::vendrixArrived);
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);

    SealedTray tray;
    tray.add(letter);
    tray.restore(letter);  // already on the tray: ignored

    EXPECT_EQ(tray.count(), 1);
    EXPECT_EQ(ReminderStore::shared().reminder(letter.id)->sealed, true);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_GE(changed.count(), 1);
    ReminderStore::shared().remove(letter.id);
}
