#include "notes/KnockedNote.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/DataFile.h"
#include "platform/Services.h"
#include "platform/Storage.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The program ends here and starts again, as its launch restores.
void relaunch() {
    Services::reset();
    ReminderStore::shared().start();
    KnockedNote::restoreKept();
}

qsizetype lettersSaying(const QString& text) {
    const QList<Reminder>& items = ReminderStore::shared().items();
    return std::count_if(items.begin(), items.end(),
                         [&](const Reminder& r) { return r.text == text; });
}

}  // namespace

TEST(KnockedNote, ANoteNotYetHandedOffWaitsSealedAfterARelaunch) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    KnockScene::HandOff played = KnockedNote::kept("açtın");
    KnockScene::HandOff waiting = KnockedNote::kept("  kuyrukta  ");
    played("açtın", RunLoop::now(), std::nullopt);
    ASSERT_EQ(SealedTray::shared().count(), 1);
    DataFile::flush();
    QCoreApplication::processEvents();

    // The program quits with the second knock still queued, and starts again.
    relaunch();
    ASSERT_EQ(SealedTray::shared().count(), 1);
    const auto letter = ReminderStore::shared().reminder(SealedTray::shared().order().front());
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->text, "kuyrukta");
    EXPECT_EQ(letter->kind, Reminder::Kind::partner);
    EXPECT_EQ(letter->sealed, true);
    EXPECT_EQ(lettersSaying("açtın"), 1);

    // Restored once only: the kept copy went once the letter was stored.
    DataFile::flush();
    QCoreApplication::processEvents();
    Services::reset();
    KnockedNote::restoreKept();
    EXPECT_EQ(SealedTray::shared().count(), 0);
    (void)waiting;
}

// A knock read again after a crash (the record of its first reading lost)
// carries the same sender's entry: wherever the crash fell, one letter.
TEST(KnockedNote, AKnockReadAgainAfterACrashIsOneLetter) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    const QUuid entry = QUuid::createUuid();
    const struct {
        const char* name;
        bool handedOff;      // the scene had handed the note off
        bool storeWritten;   // the letter reached the disk
        bool keptForgotten;  // the kept copy was removed after it
    } rows[] = {
        {"while its scene waited", false, false, false},
        {"as its scene handed it off", true, false, false},
        {"after the letter was stored, with the copy still kept", true, true, false},
        {"after all of it", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Services::reset();
        DataFile::remove(Storage::file("knock-notes"));
        DataFile::remove(ReminderStore::shared().filePath());
        Services::reset();
        ReminderStore::shared().start();

        const QString text = QString("kapıyı aç ") + row.name;
        KnockScene::HandOff handOff = KnockedNote::kept(text, entry);
        EXPECT_TRUE(KnockedNote::holds(entry));
        if (row.handedOff) handOff(text, RunLoop::now(), std::nullopt);
        if (row.storeWritten) DataFile::flush();
        if (row.keptForgotten) QCoreApplication::processEvents();
        if (!row.storeWritten) {
            // The crash took the letter's write: no letters file, as before.
            DataFile::flush();
            DataFile::remove(ReminderStore::shared().filePath());
        }

        relaunch();
        // Read again: a receiver keeps only what it does not hold.
        if (!KnockedNote::holds(entry)) KnockedNote::kept(text, entry);
        DataFile::flush();
        QCoreApplication::processEvents();
        EXPECT_EQ(lettersSaying(text), 1);
        relaunch();
        EXPECT_EQ(lettersSaying(text), 1) << "and again after the next launch";
    }
}
