/*
 * Plays a voice event through the receivers that registerMomentKinds fills in, and checks whether
 * it ends as a reminder with an audio file. Every row resets the services, then installs the
 * announcer, empties the voice folder and supplies the audio from a lambda, so rows differ only in
 * data size and in how many notes wait unheard.
 */
#include "games/GameStore.h"
#include "moments/MomentKinds.h"
#include "notes/PartnerQuota.h"
#include "notes/ReminderStore.h"
#include "platform/DataFile.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/VoiceFiles.h"
#include "support/LocalBackend.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Takes the bytes by value, so the coroutine frame owns its own copy for as long as it runs.
Task<std::optional<QByteArray>> handOver(QByteArray data) {
    co_return data;
}

}  // namespace

// A partner's voice note is kept only within what a 30 s take can be and
// while few enough wait unheard; its file is written away from the main
// thread. Refusals keep no file and tell the user.
TEST(MomentKinds, AVoiceNoteIsKeptOnlyWithinItsBounds) {
    QStringList told;
    const struct {
        const char* name;
        qint64 bytes;
        int heardBefore;  // voice notes already waiting unheard
        bool kept;
    } rows[] = {
        {"a take of the longest size", VoiceFiles::kMostBytes, 0, true},
        {"one byte more than any take", VoiceFiles::kMostBytes + 1, 0, false},
        {"15 MB of noise", 15'000'000, 0, false},
        {"as many waiting unheard as are kept", 1000, PartnerQuota::kMostUnopenedVoices, false},
    };
    for (const auto& row : rows) {
        // A fresh set, with its own announcer.
        Services::reset();
        GameStore::announcer() = [&](const QString& text) { told << text; };
        told.clear();
        QDir(VoiceFiles::folder()).removeRecursively();
        ReminderStore& store = ReminderStore::shared();
        // These reminders name a file but none is written, so the folder stays empty and the file
        // checks below see only what the played event left.
        for (int i = 0; i < row.heardBefore; ++i) {
            store.add(Reminder{.kind = Reminder::Kind::partner,
                               .due = RunLoop::now(),
                               .audioFile = "00000000-0000-0000-0000-000000000000.m4a"});
        }
        // Counted after the filling above, so growth can come only from the played event.
        const qsizetype before = store.items().size();
        KindReceivers receivers;
        SceneDirector director;
        const QByteArray data(row.bytes, 'v');
        // The path argument is ignored: whatever photoPath says, the row's bytes come back.
        registerMomentKinds(receivers, director, [data](QString) { return handOver(data); });

        receivers.at(EventKind::voice)
            .play(CloudEvent{
                .kind = EventKind::voice, .payload = {.seconds = 12}, .photoPath = "C/1.m4a"});
        if (row.kept) {
            // Keeping a note finishes later than play() returns, so the kept row waits for the
            // store to grow.
            ASSERT_TRUE(waitUntil([&] { return store.items().size() > before; }));
        }
        const QStringList files = QDir(VoiceFiles::folder()).entryList(QDir::Files);
        if (!row.kept) {
            EXPECT_EQ(store.items().size(), before) << row.name;
            EXPECT_TRUE(files.isEmpty()) << row.name;
            EXPECT_EQ(told.size(), 1) << row.name;
            continue;
        }
        const Reminder& note = store.items().last();
        ASSERT_TRUE(note.audioFile) << row.name;
        EXPECT_EQ(DataFile::read(*VoiceFiles::url(*note.audioFile)), data) << row.name;
        // The folder was emptied for this row, so the match also rules out a second or leftover
        // file.
        EXPECT_EQ(files, QStringList{*note.audioFile}) << row.name;
        EXPECT_TRUE(told.isEmpty()) << row.name;
    }
}
