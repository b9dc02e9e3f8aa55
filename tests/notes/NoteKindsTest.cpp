#include "cloud/KindReceivers.h"
#include "notes/NoteKinds.h"
#include "notes/ReminderStore.h"
#include "platform/Json.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(NoteKinds, ALetterReadAgainAfterACrashIsStoredOnce) {
    VirtualTime vt;
    KindReceivers receivers;
    registerNoteKinds(receivers);
    ReminderStore& store = ReminderStore::shared();
    store.useTestStore();
    const CloudEvent letter{
        .id = 7, .kind = "note", .payload = {.text = "Mektup"}, .entry = Json::newUuid()};
    // The second reading: the record that it was seen did not reach the disk.
    receivers.find("note")->play(letter);
    receivers.find("note")->play(letter);
    EXPECT_EQ(store.items().size(), 1);

    // An older sender names no entry: each arrival is its own.
    CloudEvent older = letter;
    older.entry.reset();
    receivers.find("note")->play(older);
    receivers.find("note")->play(older);
    EXPECT_EQ(store.items().size(), 3);
}
