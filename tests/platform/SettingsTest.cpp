/*
 * Drives the settings through real files in temporary folders and checks file modes, when a change
 * reaches the disk, what is reported when a write is refused, and how a damaged file is replaced
 * by its previous copy. The settings are one object for the whole process, so a test that points
 * them elsewhere puts the earlier path back at its end. Writes are finished in two ways here: by
 * an explicit sync, or by letting the turn end and flushing the data file writer.
 */
#include "platform/DataFile.h"
#include "platform/OnDisk.h"
#include "platform/Settings.h"
#include "support/DamagedFiles.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

using DamagedFiles::mode;

TEST(Settings, TheFolderIsPrivateAndTheFileTooFromLoadOnAndAfterEveryWrite) {
    const QString previous = Settings::filePath();
    QTemporaryDir home;
    const QString folder = home.filePath("Zinvo");
    const QString old = folder + "/zinvo.ini";
    // The folder and file start out readable by others, 0755 and 0644, so the private modes seen
    // later can only come from opening the settings.
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\npartnerName=Ayşe\n");
    }
    ::chmod(QFile::encodeName(old).constData(), 0644);

    Settings::useFile(old);
    // Nothing has been set yet: loading alone must narrow both modes.
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(old), 0600);
    EXPECT_EQ(Settings::string("partnerName"), "Ayşe");
    Settings::set("partnerName", QString("Ali"));
    Settings::sync();
    EXPECT_EQ(mode(old), 0600) << "a rewrite keeps the mode";

    // Neither this folder nor the file exists, so both get their modes from the settings' own
    // creation of them.
    const QString fresh = home.filePath("new/zinvo.ini");
    Settings::useFile(fresh);
    Settings::set("x", 1);
    Settings::sync();
    EXPECT_EQ(mode(home.filePath("new")), 0700);
    EXPECT_EQ(mode(fresh), 0600) << "a new file is private from its first write";
    // The temporary folder is deleted when the test returns, so the settings must not be left
    // pointing into it.
    Settings::useFile(previous);
}

TEST(Settings, TheProgramsOwnFileIsPrivate) {
    const QString path = Settings::filePath();
    EXPECT_TRUE(path.startsWith(TestEnv::home() + "/config/Zinvo/")) << path.toStdString();
    Settings::set("touched", true);
    Settings::sync();
    EXPECT_EQ(mode(QFileInfo(path).absolutePath()), 0700);
    EXPECT_EQ(mode(path), 0600);
}

namespace {

// What a fresh reader of the file finds, as the next launch would.
QVariant onDisk(const QString& path, const QString& key) {
    // Reads with its own QSettings, so a value held only in the program's memory does not count as
    // saved.
    return QSettings(path, QSettings::IniFormat).value(key);
}

}  // namespace

TEST(Settings, AChangeIsOnTheDiskOnceItsTurnEndsAndABurstIsOneWrite) {
    const QString previous = Settings::filePath();
    QTemporaryDir home;
    const QString path = home.filePath("Zinvo/zinvo.ini");
    Settings::useFile(path);
    for (int i = 0; i < 50; ++i) Settings::set("count", i);
    Settings::set("name", QString("Ayşe"));
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    Settings::set("photo", QByteArray("\x00\x01", 2));
    // Nothing asked for a sync: the end of the turn hands it to the writer.
    QCoreApplication::processEvents();
    // The turn's end only hands the write over, so the file is read after the writer has finished.
    DataFile::flush();
    EXPECT_EQ(onDisk(path, "count").toInt(), 49);
    EXPECT_EQ(onDisk(path, "name").toString(), "Ayşe");
    EXPECT_EQ(onDisk(path, "photo").toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(mode(path), 0600);
    EXPECT_FALSE(QFile::exists(DataFile::previousPath(path)))
        << "the first write had nothing to keep: the burst was one write";

    // This second write replaces an existing file, so the previous copy now appears and still
    // holds the name that was just removed.
    Settings::remove("name");
    QCoreApplication::processEvents();
    DataFile::flush();
    EXPECT_FALSE(onDisk(path, "name").isValid());
    EXPECT_EQ(onDisk(DataFile::previousPath(path), "name").toString(), "Ayşe");
    EXPECT_TRUE(QDir(home.filePath("Zinvo")).entryList({"*.writing*"}).isEmpty());
    Settings::useFile(previous);
}

TEST(Settings, WhatIsSaidToBeSavedIsOnTheDiskAndARefusedFileIsNotSaidToBe) {
    const QString previous = Settings::filePath();
    QTemporaryDir home;
    const struct {
        const char* name;
        bool blocked;  // a file where the folder should be
    } rows[] = {{"a folder that takes it", false}, {"a folder the disk refuses", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = home.filePath(row.name);
        if (row.blocked) {
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QString path = folder + "/zinvo.ini";
        Settings::useFile(path);
        Settings::set("nightMode", true);
        std::optional<bool> said;
        QVariant onDiskWhenSaid;
        // Asked in the same turn as the change, before the turn's own write.
        Settings::whenSaved([&](bool ok) {
            // The file is read inside the callback, which shows that the data was there when
            // success was reported and not merely some time later.
            said = ok;
            onDiskWhenSaid = onDisk(path, "nightMode");
        });
        // Tests that the optional is still empty, so no answer came during the call itself.
        EXPECT_FALSE(said);
        DataFile::flush();
        QCoreApplication::processEvents();
        // An empty optional equals neither true nor false, so a callback that never ran fails in
        // both rows.
        EXPECT_EQ(said, !row.blocked);
        if (!row.blocked) {
            EXPECT_EQ(onDiskWhenSaid, true);
        }
        EXPECT_EQ(Settings::boolean("nightMode"), true) << "kept in memory either way";
        // With the blocking file gone the folder can be created, so the retry must succeed and the
        // flush return true. This leaves no failed write behind for the next test.
        if (row.blocked) QFile::remove(folder);
        DataFile::retryFailed();
        ASSERT_TRUE(DataFile::flush());
        QCoreApplication::processEvents();
    }
    Settings::useFile(previous);
}

TEST(Settings, ADamagedFileIsKeptAsideAndItsPreviousCopyRead) {
    const QString previous = Settings::filePath();
    QTemporaryDir home;
    const QString path = home.filePath("Zinvo/zinvo.ini");
    std::optional<DataFile::Recovery> told;
    DataFile::setDamageHook([&](const DataFile::Recovery& r) { told = r; });
    struct Row {
        const char* name;
        // Both texts hold a partnerName that could be read, "Ay" or "Ali", so finding "Ayşe"
        // proves that the value came from the copy.
        QByteArray damage;
    } rows[] = {
        {"cut in the middle of a line", "[General]\npartnerName=Ay"},
        {"a header cut short", "[General]\npartnerName=Ali\n[Gen"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the copies and set-aside files of the row before.
        QDir(home.filePath("Zinvo")).removeRecursively();
        Settings::useFile(path);
        Settings::set("partnerName", QString("Ayşe"));
        ASSERT_TRUE(Settings::sync());
        // The second sync makes the first state the previous copy: the name is in it, stamps is
        // not.
        Settings::set("stamps", 3);
        ASSERT_TRUE(Settings::sync());
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(row.damage);
        }
        told.reset();
        Settings::useFile(path);
        EXPECT_EQ(Settings::string("partnerName"), "Ayşe");
        EXPECT_FALSE(Settings::contains("stamps")) << "what came after the copy is lost";
        ASSERT_TRUE(told);
        EXPECT_TRUE(told->fromPrevious);
        ASSERT_TRUE(told->keptAs);
        QFile kept(*told->keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), row.damage);
    }
    // The hook refers to a local variable, so it is taken out before that variable goes.
    DataFile::setDamageHook(nullptr);
    Settings::useFile(previous);
}
