#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/OnDisk.h"
#include "platform/Storage.h"
#include "support/DamagedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <mutex>

using namespace DamagedFiles;

TEST(DataFile, TheFolderIsPrivateAndAFileIsReplacedNeverWrittenThrough) {
    const QString folder = Storage::folder();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(mode(Storage::folder()), 0700);

    const QString nested = folder + "/nested/deeper";
    ASSERT_TRUE(DataFile::write(nested + "/a.json", "1"));
    EXPECT_EQ(mode(nested), 0700);
    EXPECT_EQ(mode(nested + "/a.json"), 0600);
    QDir(folder + "/nested").removeRecursively();

    // Whatever stands in the file's place, the write leaves a private regular
    // file there and touches nothing outside the folder.
    const QString path = folder + "/target.json";
    for (const Case& c : kCases) {
        plant(path, c.damage, "[1,2,3]");
        ASSERT_TRUE(DataFile::write(path, "[4]")) << c.name;
        EXPECT_TRUE(isRegular(path)) << c.name;
        EXPECT_EQ(mode(path), 0600) << c.name;
        EXPECT_EQ(DataFile::read(path), QByteArray("[4]")) << c.name;
        if (c.damage == Damage::symlink) {
            QFile outside(outsideFile());
            ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
            EXPECT_EQ(outside.readAll(), kOutsideText);
        }
        // A folder cannot be replaced by a rename; it is kept, not deleted.
        EXPECT_EQ(keptAside(path).size(), c.damage == Damage::directory ? 1 : 0) << c.name;
        clear(path);
    }
    EXPECT_TRUE(
        QDir(folder).entryList({"target.json.*"}, QDir::AllEntries | QDir::Hidden).isEmpty())
        << "no temporary file is left behind";
}

TEST(DataFile, ReadingRefusesAnythingButARegularFileWithoutWaiting) {
    const QString path = Storage::folder() + "/read.json";
    for (const Case& c : kCases) {
        plant(path, c.damage, "[1,2,3]");
        const auto text = DataFile::read(path);  // a FIFO would block here
        const bool notAFile = c.damage == Damage::symlink || c.damage == Damage::fifo ||
                              c.damage == Damage::directory;
        EXPECT_EQ(text.has_value(), !notAFile) << c.name;
        // Refused entries are moved aside so the next write cannot meet them.
        EXPECT_EQ(keptAside(path).size(), notAFile ? 1 : 0) << c.name;
        if (c.damage == Damage::looseMode) {
            EXPECT_EQ(*text, "[1,2,3]");
            EXPECT_EQ(mode(path), 0600);
        }
        if (c.damage == Damage::symlink) {
            QFile outside(outsideFile());
            ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
            EXPECT_EQ(outside.readAll(), kOutsideText);
        }
        clear(path);
    }
    EXPECT_FALSE(DataFile::read(path)) << "missing";
    EXPECT_TRUE(keptAside(path).isEmpty());
}

TEST(DataFile, RemovingASymlinkLeavesItsTarget) {
    const QString path = Storage::folder() + "/gone.json";
    plant(path, Damage::symlink, {});
    EXPECT_TRUE(DataFile::remove(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFile::exists(outsideFile()));
    EXPECT_TRUE(DataFile::remove(path)) << "nothing there is fine";
    clear(path);
}

TEST(DataFile, WritesHandedToTheWriterKeepTheNewestDataAndAreReadAsWritten) {
    const QString folder = Storage::folder() + "/soon";
    const QString a = folder + "/a.json", b = folder + "/b.json";
    for (int i = 0; i < 200; ++i) {
        DataFile::writeSoon(a, QByteArray::number(i));
        DataFile::writeSoon(b, "b" + QByteArray::number(i));
    }
    // A read waits for what is on its way.
    EXPECT_EQ(DataFile::read(a), QByteArray("199"));
    EXPECT_EQ(DataFile::read(b), QByteArray("b199"));
    EXPECT_EQ(mode(a), 0600);
    // Removing waits too, so a late write cannot bring the file back.
    DataFile::writeSoon(a, "late");
    EXPECT_TRUE(DataFile::remove(a));
    DataFile::flush();
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QDir(folder).entryList({"*.json.*"}, QDir::Files).isEmpty()) << "no temporary left";
}

TEST(DataFile, EachWriteKeepsThePreviousFileAndADamagedOneIsReadFromIt) {
    const QString path = Storage::folder() + "/kept/state.json";
    const QString previous = DataFile::previousPath(path);
    EXPECT_TRUE(previous.endsWith("/kept/state.previous.json"));
    auto readable = [](const QByteArray& data) {
        const auto json = Json::parse(data);
        return json && json->isObject() && json->toObject().contains("n");
    };
    std::optional<DataFile::Recovery> told;
    DataFile::setDamageHook([&](const DataFile::Recovery& r) { told = r; });

    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        clear(path);
        DataFile::remove(path);
        ASSERT_TRUE(DataFile::write(path, R"({"n":1})"));
        ASSERT_TRUE(DataFile::write(path, R"({"n":2})"));
        EXPECT_EQ(DataFile::read(previous), QByteArray(R"({"n":1})"));
        plant(path, row.damage, R"({"n":2})");
        told.reset();

        const auto data = DataFile::readRecovering(path, readable);
        if (row.keepsData) {
            EXPECT_EQ(data, QByteArray(R"({"n":2})"));
            EXPECT_FALSE(told);
            continue;
        }
        // Whatever is in the file's place is kept; the copy is read and put back.
        EXPECT_EQ(data, QByteArray(R"({"n":1})"));
        EXPECT_EQ(DataFile::read(path), QByteArray(R"({"n":1})"));
        ASSERT_TRUE(told);
        EXPECT_TRUE(told->fromPrevious);
        EXPECT_EQ(keptAside(path).size(), 1);
        EXPECT_EQ(DataFile::read(outsideFile()).value_or(kOutsideText), kOutsideText);
    }

    // Without a readable copy nothing is read, and the user hears that too.
    clear(path);
    DataFile::remove(path);
    ASSERT_TRUE(DataFile::write(path, "damaged"));
    told.reset();
    EXPECT_FALSE(DataFile::readRecovering(path, readable));
    ASSERT_TRUE(told);
    EXPECT_FALSE(told->fromPrevious);
    EXPECT_TRUE(told->keptAs);
    // Removing the file takes its copy too.
    ASSERT_TRUE(DataFile::write(path, "1"));
    ASSERT_TRUE(DataFile::write(path, "2"));
    ASSERT_TRUE(QFile::exists(previous));
    EXPECT_TRUE(DataFile::remove(path));
    EXPECT_FALSE(QFile::exists(previous));
    clear(path);
    DataFile::setDamageHook(nullptr);
}

TEST(DataFile, AFailedWriteIsKeptToldAndWrittenOnceTheDiskTakesIt) {
    // A file where the folder should be: nothing can be written below it.
    const QString blocker = Storage::folder() + "/blocked";
    const QString path = blocker + "/late.json";
    QDir(blocker).removeRecursively();
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QList<bool> told;
    DataFile::failures() = [&](const QString& failed, bool failing) {
        EXPECT_EQ(failed, path);
        told << failing;
    };

    DataFile::writeSoon(path, "one");
    DataFile::writeSoon(path, "two");
    EXPECT_FALSE(DataFile::flush());
    EXPECT_EQ(DataFile::failing(), QStringList{path});
    DataFile::retryFailed();  // still blocked: still failing, told once
    EXPECT_FALSE(DataFile::flush());
    QCoreApplication::processEvents();
    EXPECT_EQ(told, QList<bool>{true});

    QFile::remove(blocker);
    DataFile::retryFailed();
    EXPECT_TRUE(DataFile::flush());
    EXPECT_TRUE(DataFile::failing().isEmpty());
    EXPECT_EQ(DataFile::read(path), QByteArray("two"));
    QCoreApplication::processEvents();
    EXPECT_EQ(told, (QList<bool>{true, false}));
    DataFile::failures() = nullptr;
    QDir(blocker).removeRecursively();
}

TEST(DataFile, ALaterWriteNeverReachesTheDiskBeforeAnEarlierOne) {
    // The record that something was seen is handed over after the thing
    // itself; replacing a waiting write must not move it ahead.
    const QString folder = Storage::folder() + "/order";
    const QString seen = folder + "/seen.json", thing = folder + "/thing.json";
    QDir(folder).removeRecursively();
    std::mutex gate;
    gate.lock();
    QStringList written;
    std::mutex writtenLock;
    auto job = [&](const QString& path, bool wait) {
        return [&, path, wait] {
            if (wait) std::lock_guard hold(gate);
            std::lock_guard lock(writtenLock);
            written << QFileInfo(path).fileName();
            return true;
        };
    };
    DataFile::writeSoonBy(folder + "/first.json", job(folder + "/first.json", true));
    DataFile::writeSoonBy(seen, job(seen, false));    // an older record
    DataFile::writeSoonBy(thing, job(thing, false));  // the new thing
    DataFile::writeSoonBy(seen, job(seen, false));    // the record of it
    gate.unlock();
    DataFile::flush();
    EXPECT_EQ(written, (QStringList{"first.json", "thing.json", "seen.json"}));
}

TEST(DataFile, WhatIsSaidToBeWrittenIsOnTheDiskAndAFailedWriteIsNotSaidToBe) {
    const QString folder = Storage::folder() + "/said";
    const QString path = folder + "/list.json";
    QDir(folder).removeRecursively();
    std::mutex gate;
    gate.lock();
    // Holds the writer on an earlier file, so the answer cannot come early.
    DataFile::writeSoonBy(folder + "/earlier.json", [&] {
        std::lock_guard hold(gate);
        return true;
    });
    DataFile::writeSoon(path, "one");
    std::optional<bool> said;
    std::optional<QByteArray> onDiskWhenSaid;
    DataFile::whenWritten({path}, [&](bool ok) {
        said = ok;
        onDiskWhenSaid = DataFile::read(path);
    });
    // A newer write of the same file holds the change too and is waited for.
    DataFile::writeSoon(path, "two");
    QCoreApplication::processEvents();
    EXPECT_FALSE(said) << "said before the writer reached the file";
    gate.unlock();
    DataFile::flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(said, true);
    EXPECT_EQ(onDiskWhenSaid, QByteArray("two"));

    // Nothing on its way: told at once, from the main loop.
    said.reset();
    DataFile::whenWritten({path}, [&](bool ok) { said = ok; });
    EXPECT_FALSE(said);
    QCoreApplication::processEvents();
    EXPECT_EQ(said, true);

    // A file where the folder should be: the write fails and is not said to
    // have gone, nor is an earlier failure still waiting for its retry.
    const QString blocked = folder + "/blocked/list.json";
    {
        QFile file(folder + "/blocked");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const char* when : {"failing now", "failed before"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "failing now") DataFile::writeSoon(blocked, "three");
        said.reset();
        DataFile::whenWritten({path, blocked}, [&](bool ok) { said = ok; });
        DataFile::flush();
        QCoreApplication::processEvents();
        EXPECT_EQ(said, false);
    }
    QFile::remove(folder + "/blocked");
    DataFile::retryFailed();
    EXPECT_TRUE(DataFile::flush());
    QCoreApplication::processEvents();
    QDir(folder).removeRecursively();
}
