/*
 * Checks how CharacterStore installs, finds, hides and removes the characters of its two owners on
 * disk. install() returns an error or nothing, so ASSERT_FALSE around it means success and
 * EXPECT_TRUE means a failed install. The folders, the settings and the paired flag outlive a
 * single test, so each test removes an owner's character before installing its own, and those that
 * change a setting or the flag put it back. Signal spies count the change notices.
 */
#include "characters/CharacterStore.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Owner = CharacterStore::Owner;

// A file that cannot be opened reads as empty, so comparing it with a non-empty text fails.
QByteArray fileData(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(CharacterStore, InstallReplacesTheWholeFolderAndRecordsTheId) {
    CharacterStore::remove(Owner::partner);
    ASSERT_FALSE(CharacterStore::install({{"01_arms_up", "old"}, {"09_sleep", "old"}}, "first",
                                         Owner::partner));
    // Created after the first install, so it counts only the notice of the replacement.
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixCharacterChanged);

    ASSERT_FALSE(CharacterStore::install({{"01_arms_up", "new"}}, "second", Owner::partner));

    // Replacing a character is announced once, with no separate notice for the old one going away.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(CharacterStore::installedID(Owner::partner), "second");
    EXPECT_EQ(fileData(*CharacterStore::sprite("01_arms_up", Owner::partner)), "new");
    // Files the new set does not name went with the old folder.
    EXPECT_FALSE(CharacterStore::sprite("09_sleep", Owner::partner));
    EXPECT_FALSE(QDir(CharacterStore::folder(Owner::partner) + ".new").exists());
    // The other owner is untouched.
    EXPECT_FALSE(CharacterStore::installedID(Owner::mine));
}

TEST(CharacterStore, AFailedInstallLeavesTheInstalledCharacterAlone) {
    // In the first row a valid pose stands beside the bad name, so the check also covers that no
    // part of a refused set is installed.
    struct Row {
        const char* name;
        std::function<void()> sabotage;
        CharacterStore::Poses poses;
    } rows[] = {
        {"a pose name that leaves the folder", [] {}, {{"01_arms_up", "x"}, {"../escape", "x"}}},
        {"a staging folder that cannot be made",
         [] {
             // A plain file at the staging path keeps a folder of the same name from being made
             // there.
             QFile blocker(CharacterStore::folder(Owner::mine) + ".new");
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         {{"01_arms_up", "x"}}},
    };
    for (Row& row : rows) {
        CharacterStore::remove(Owner::mine);
        // This character must survive the failed install with its id, its file and no change
        // notice.
        ASSERT_FALSE(CharacterStore::install({{"02_wave", "kept"}}, "kept", Owner::mine));
        row.sabotage();
        QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixCharacterChanged);

        EXPECT_TRUE(CharacterStore::install(row.poses, "broken", Owner::mine)) << row.name;

        EXPECT_EQ(changed.count(), 0) << row.name;
        EXPECT_EQ(CharacterStore::installedID(Owner::mine), "kept") << row.name;
        EXPECT_EQ(fileData(*CharacterStore::sprite("02_wave", Owner::mine)), "kept") << row.name;
        // Looks for the file that "../escape" would have made one level above the owner's folder.
        EXPECT_FALSE(QFile::exists(Storage::folder() + "/escape.png")) << row.name;
        // Takes the blocking file away so that later installs can stage again. In the first row
        // there is nothing to remove.
        QFile::remove(CharacterStore::folder(Owner::mine) + ".new");
    }
    // The next installation clears a leftover staging folder.
    ASSERT_FALSE(CharacterStore::install({{"03_peek", "ok"}}, "third", Owner::mine));
    EXPECT_EQ(CharacterStore::installedID(Owner::mine), "third");
}

TEST(CharacterStore, SpriteNeedsAnIdTheFileAndVisibleCharacters) {
    CharacterStore::remove(Owner::partner);
    EXPECT_FALSE(CharacterStore::sprite("01_arms_up", Owner::partner));
    ASSERT_FALSE(CharacterStore::install({{"01_arms_up", "a"}}, "id", Owner::partner));
    EXPECT_TRUE(CharacterStore::sprite("01_arms_up", Owner::partner));
    // An installed id is not enough: a pose missing from the set gives no sprite.
    EXPECT_FALSE(CharacterStore::sprite("05_envelope", Owner::partner));

    // Hiding wins even though the id and the file are both there. The setting is removed right
    // after the check, as it would hide sprites in later steps too.
    Settings::set(Storage::key("personalHidden"), true);
    EXPECT_FALSE(CharacterStore::sprite("01_arms_up", Owner::partner));
    Settings::remove(Storage::key("personalHidden"));

    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixCharacterChanged);
    CharacterStore::remove(Owner::partner);
    CharacterStore::remove(Owner::partner);  // nothing installed: still announced
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(CharacterStore::installedID(Owner::partner));
    EXPECT_FALSE(QDir(CharacterStore::folder(Owner::partner)).exists());
}

TEST(CharacterStore, ShownOwnerIsThePartnerWhenPairedOrHoldingTheirCharacter) {
    struct Row {
        bool paired;
        bool partnerInstalled;
        Owner shown;
    } rows[] = {
        {false, false, Owner::mine},
        {true, false, Owner::partner},
        {false, true, Owner::partner},
    };
    for (const Row& row : rows) {
        // Clears what an earlier row or test installed, so that partnerInstalled alone decides
        // whether the partner has a character.
        CharacterStore::remove(Owner::partner);
        if (row.partnerInstalled) {
            // An empty set of poses still records its id, which is enough to count as holding the
            // partner's character.
            ASSERT_FALSE(CharacterStore::install({}, "p", Owner::partner));
        }
        CharacterStore::setPairedKnown(row.paired);
        EXPECT_EQ(CharacterStore::shownOwner(), row.shown);
    }
    // The flag is shared by the whole process, so it goes back to unpaired for later tests.
    CharacterStore::setPairedKnown(false);
}
