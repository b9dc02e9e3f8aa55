/*
 * Checks the limits on how many unopened notes and voice notes from the partner are kept. One test
 * fills a store to one short of both caps, then plays a series of arrivals against it, each row
 * continuing from the state the last one left. After each arrival it compares the size of the
 * store, the two unopened counts and the number of messages told so far, so the rows cannot be
 * reordered.
 */
#include "games/GameStore.h"
#include "notes/PartnerQuota.h"
#include "notes/ReminderStore.h"
#include "platform/DataFile.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

Reminder partnerNote() {
    return Reminder{.kind = Reminder::Kind::partner, .text = "selam", .due = RunLoop::now()};
}

// The file name is what makes it count as a voice note; the test creates no such recording.
Reminder voiceNote() {
    Reminder r = partnerNote();
    r.audioFile = "00000000-0000-0000-0000-000000000000.m4a";
    return r;
}

}  // namespace

// Each row is one more arrival on a store one short of both caps; what
// the partner makes this computer keep stops at the caps, and the user
// hears of a refused burst once.
TEST(PartnerQuota, KeepsNoMoreUnopenedNotesThanItsCapsAndSaysSo) {
    VirtualTime vt;
    QList<Reminder> stored;
    // Starting at 1 leaves each kind one place below its cap.
    for (int i = 1; i < PartnerQuota::kMostUnopenedNotes; ++i) stored << partnerNote();
    for (int i = 1; i < PartnerQuota::kMostUnopenedVoices; ++i) stored << voiceNote();
    // Read letters and the user's own notes take no place.
    Reminder read = partnerNote();
    read.done = true;
    stored << read << Reminder{.kind = Reminder::Kind::mine, .due = RunLoop::now()};
    ReminderStore& store = ReminderStore::shared();
    store.useTestStore();
    // The file has to be in place before start(), so that the store begins with these items.
    DataFile::write(store.filePath(), Json::serialize(Reminder::toJson(stored)));
    store.start();
    QStringList told;
    // The announcer is process-wide and holds a reference to the local list, so it is reset at the
    // end, before the list goes.
    GameStore::announcer() = [&](const QString& text) { told << text; };
    PartnerQuota& quota = PartnerQuota::shared();

    // The first stored item is a plain partner note, so marking it read later frees a place for a
    // note and not for a voice note.
    const QUuid firstId = stored.first().id;
    const struct {
        const char* name;
        std::function<bool()> arrive;
        bool kept;
        int notes, voices;
        // A running total over the rows. It stays at 1 through the second refusal, which comes at
        // the same virtual time as the first.
        qsizetype toldSoFar;
    } rows[] = {
        {"the last place for a note", [&] { return quota.keep(partnerNote()); }, true,
         PartnerQuota::kMostUnopenedNotes, PartnerQuota::kMostUnopenedVoices - 1, 0},
        {"a note beyond", [&] { return quota.keep(partnerNote()); }, false,
         PartnerQuota::kMostUnopenedNotes, PartnerQuota::kMostUnopenedVoices - 1, 1},
        {"another in the same burst, told once", [&] { return quota.keep(partnerNote()); }, false,
         PartnerQuota::kMostUnopenedNotes, PartnerQuota::kMostUnopenedVoices - 1, 1},
        {"voice notes have a place of their own", [&] { return quota.keep(voiceNote()); }, true,
         PartnerQuota::kMostUnopenedNotes, PartnerQuota::kMostUnopenedVoices, 1},
        {"a voice note beyond, a minute later",
         [&] {
             // The full interval has to pass before another refusal is announced.
             RunLoop::advance(PartnerQuota::kTellEverySeconds);
             // The left side refuses the note, so the right side is asked as well. Both must say
             // no, and together they may add only one message, from 1 to 2.
             return quota.keep(voiceNote()) || quota.roomForVoice();
         },
         false, PartnerQuota::kMostUnopenedNotes, PartnerQuota::kMostUnopenedVoices, 2},
        {"a note read makes room for the next",
         [&] {
             // The read letter stays in the store but no longer counts, so the newcomer brings the
             // unopened notes back to exactly the cap.
             store.markDone(firstId);
             return quota.keep(partnerNote());
         },
         true, PartnerQuota::kMostUnopenedNotes, PartnerQuota::kMostUnopenedVoices, 2},
    };
    for (const auto& row : rows) {
        const qsizetype before = store.items().size();
        EXPECT_EQ(row.arrive(), row.kept) << row.name;
        EXPECT_EQ(store.items().size(), before + (row.kept ? 1 : 0)) << row.name;
        EXPECT_EQ(quota.unopenedNotes(), row.notes) << row.name;
        EXPECT_EQ(quota.unopenedVoices(), row.voices) << row.name;
        EXPECT_EQ(told.size(), row.toldSoFar) << row.name;
    }
    EXPECT_TRUE(store.reminder(firstId)) << "nothing kept is dropped for a newcomer";
    GameStore::announcer() = nullptr;
}
