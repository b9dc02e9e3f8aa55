/*
 * Covers the one-time copy of an old INI settings file into the program's own settings, what a
 * full wipe leaves behind, and how developer mode is decided. Each migration test writes the old
 * file, runs the migration against the stored settings and reads them back. The marker
 * migratedFromPrototype is the state they share: once it is set, a further run copies nothing, so
 * the fixture removes it before each test.
 */
#include "app/DefaultsMigration.h"
#include "app/DevMode.h"
#include "app/Safety.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The prototype's settings file, as it left it.
void writeOld(const QMap<QString, QVariant>& values) {
    QSettings old(DefaultsMigration::oldDomainFile(), QSettings::IniFormat);
    // Drops what an earlier call left in the file, so a second writeOld replaces the old values
    // instead of adding to them.
    old.clear();
    for (auto it = values.begin(); it != values.end(); ++it) old.setValue(it.key(), it.value());
    old.sync();
}

class DefaultsMigrationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only these keys are reset, so a test that stores another one must remove it itself.
        for (const char* key : {"migratedFromPrototype", "partnerName", "devMode", "nightQuiet",
                                "edgeBadge", "test.outbox"}) {
            Settings::remove(key);
        }
    }
    void TearDown() override { QFile::remove(DefaultsMigration::oldDomainFile()); }
};

}  // namespace

TEST_F(DefaultsMigrationTest, CopiesOnlyMissingKeysOnceAndNeverTheDeveloperSwitch) {
    // partnerName also exists on our side, and nightQuiet is false so that a copied false can be
    // told from a missing key.
    writeOld({{"partnerName", "Eski"},
              {"devMode", true},
              {"nightQuiet", false},
              {"test.outbox", "[1]"}});
    Settings::set("partnerName", "Yeni");

    DefaultsMigration::run();
    EXPECT_EQ(Settings::string("partnerName"), "Yeni") << "a value of ours stays";
    EXPECT_TRUE(Settings::contains("nightQuiet"));
    // The fallback is true, so a false here can only be the copied value.
    EXPECT_FALSE(Settings::boolean("nightQuiet", true));
    EXPECT_EQ(Settings::string("test.outbox"), "[1]") << "prefixed keys come along";
    EXPECT_FALSE(Settings::contains("devMode"));
    EXPECT_TRUE(Settings::boolean("migratedFromPrototype"));

    // The old domain changes later: nothing is copied again.
    writeOld({{"edgeBadge", false}, {"devMode", true}});
    DefaultsMigration::run();
    EXPECT_FALSE(Settings::contains("edgeBadge"));
    EXPECT_FALSE(Settings::contains("devMode"));
}

TEST_F(DefaultsMigrationTest, WithoutAnOldDomainOnlyTheMarkerIsWritten) {
    QFile::remove(DefaultsMigration::oldDomainFile());
    Settings::set("devMode", true);
    DefaultsMigration::run();
    EXPECT_TRUE(Settings::boolean("migratedFromPrototype"));
    EXPECT_TRUE(Settings::boolean("devMode"))
        << "our own switch is only dropped with an old domain";
    Settings::remove("devMode");
}

// A full deletion takes our settings and data files, and nothing of the
// prototype's comes back through the migration at the next launch, also
// when its file cannot be removed.
TEST_F(DefaultsMigrationTest, NothingComesBackAfterAFullDeletion) {
    const QString oldFile = DefaultsMigration::oldDomainFile();
    for (bool removable : {true, false}) {
        if (!removable && geteuid() == 0) continue;  // root removes read-only files anyway
        SCOPED_TRACE(removable ? "old file removable" : "old file kept by its folder");
        writeOld({{"partnerName", "Eski"}, {"nightQuiet", false}});
        DefaultsMigration::run();
        ASSERT_EQ(Settings::string("partnerName"), "Eski");
        // The prefix is cleared again before the wipe, which must therefore find
        // test.send-queue.json without being told its prefix.
        Storage::prefix() = "test.";
        QFile profile(Storage::file("send-queue"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.close();
        Storage::prefix().clear();

        const QString folder = QFileInfo(oldFile).absolutePath();
        const auto mode = QFile::permissions(folder);
        // Removing a file needs write permission on its folder, not on the file, so this is what
        // makes the removal fail.
        if (!removable) QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        Safety::wipeLocal();
        // Given back before the checks, because TearDown has to remove the file from this folder.
        QFile::setPermissions(folder, mode);

        EXPECT_FALSE(QFileInfo::exists(Storage::folder() + "/test.send-queue.json"));
        EXPECT_FALSE(Settings::contains("partnerName"));
        EXPECT_EQ(QFileInfo::exists(oldFile), !removable);

        DefaultsMigration::run();  // the next launch
        EXPECT_FALSE(Settings::contains("partnerName"));
        EXPECT_FALSE(Settings::contains("nightQuiet"));
        // The run above leaves the marker set; if it stayed, the second pass would copy nothing
        // and stop at the assertion on partnerName.
        Settings::remove("migratedFromPrototype");
    }
}

TEST(DevMode, TheArgumentWinsThenTheStoredSwitch) {
    struct Row {
        const char* name;
        QStringList arguments;
        std::optional<bool> stored;
        bool on;
    } rows[] = {
        {"--dev over a stored false", {"zinvo", "--dev"}, false, true},
        {"stored true", {"zinvo"}, true, true},
        {"stored false", {"zinvo"}, false, false},
        {"nothing", {"zinvo"}, std::nullopt, false},
    };
    for (const Row& r : rows) {
        // No stored key is a case of its own, apart from a stored false, so the key is removed
        // rather than written.
        if (r.stored) {
            Settings::set("devMode", *r.stored);
        } else {
            Settings::remove("devMode");
        }
        EXPECT_EQ(DevMode::decide(r.arguments), r.on) << r.name;
    }
    Settings::remove("devMode");
}
