#include "platform/Settings.h"
#include "support/DamagedFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using DamagedFiles::mode;

TEST(Settings, TheFolderIsPrivateAndTheFileTooFromLoadOnAndAfterEveryWrite) {
    const QString previous = Settings::filePath();
    QTemporaryDir home;
    const QString folder = home.filePath("Zinvo");
    const QString old = folder + "/zinvo.ini";
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\npartnerName=Ayşe\n");
    }
    ::chmod(QFile::encodeName(old).constData(), 0644);

    Settings::useFile(old);
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(old), 0600);
    EXPECT_EQ(Settings::string("partnerName"), "Ayşe");
    Settings::set("partnerName", QString("Ali"));
    Settings::sync();
    EXPECT_EQ(mode(old), 0600) << "a rewrite keeps the mode";

    const QString fresh = home.filePath("new/zinvo.ini");
    Settings::useFile(fresh);
    Settings::set("x", 1);
    Settings::sync();
    EXPECT_EQ(mode(home.filePath("new")), 0700);
    EXPECT_EQ(mode(fresh), 0600) << "a new file is private from its first write";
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
