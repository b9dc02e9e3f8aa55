#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Storage.h"
#include "support/DamagedFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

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
