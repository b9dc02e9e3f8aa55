/*
 * Checks the autostart entry that starts the program at login, on the real file at
 * LoginItem::entryPath(). Two things decide what a launch does: that file and the stored
 * loginItemTried flag. With the flag set, a missing entry stays missing, while one that exists
 * gets the program's present path.
 */
#include "app/LoginItem.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString entry() {
    QFile file(LoginItem::entryPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Goes back to the state before a first launch, with neither flag nor entry; removing a file that
// is not there does no harm.
void reset() {
    Settings::remove("loginItemTried");
    QFile::remove(LoginItem::entryPath());
}

}  // namespace

TEST(LoginItem, TheFirstLaunchWritesTheAutostartEntryOnceAndAUserSwitchOffStays) {
    reset();
    EXPECT_FALSE(LoginItem::enabled());
    LoginItem::enableOnFirstLaunch();
    EXPECT_TRUE(LoginItem::enabled());
    EXPECT_TRUE(LoginItem::entryPath().endsWith("/autostart/zinvo.desktop"));
    EXPECT_TRUE(entry().contains("Exec=" + QCoreApplication::applicationFilePath() + "\n"));
    EXPECT_TRUE(Settings::boolean("loginItemTried"));

    // No value means success; a failure would come back as its text.
    EXPECT_EQ(LoginItem::set(false), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(LoginItem::entryPath()));
    LoginItem::enableOnFirstLaunch();
    EXPECT_FALSE(LoginItem::enabled()) << "switched off by the user: never on again";

    EXPECT_EQ(LoginItem::set(true), std::nullopt);
    EXPECT_TRUE(LoginItem::enabled());
    EXPECT_EQ(LoginItem::set(false), std::nullopt);
    EXPECT_EQ(LoginItem::set(false), std::nullopt) << "removing what is gone is no failure";
    reset();
}

TEST(LoginItem, AnEntryThatIsOnFollowsTheProgramAndAHiddenOneCountsAsOff) {
    reset();
    Settings::set("loginItemTried", true);
    QFile file(LoginItem::entryPath());
    // Writing the entry this way first makes sure its folder exists, since QFile::open does not
    // create folders.
    ASSERT_TRUE(LoginItem::set(true) == std::nullopt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(LoginItem::entryText("/media/usb/old/zinvo").toUtf8());
    file.close();
    LoginItem::enableOnFirstLaunch();
    EXPECT_TRUE(entry().contains("Exec=" + QCoreApplication::applicationFilePath() + "\n"))
        << "the program moved: the entry names it where it is now";

    // The file still exists afterwards, so enabled() has to read what is in it and cannot go by
    // existence alone.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(LoginItem::enabled());
    reset();
}

TEST(LoginItem, ProgramPathsWithSpacesAreQuoted) {
    EXPECT_TRUE(LoginItem::entryText("/home/a b/Applications/zinvo")
                    .contains("Exec=\"/home/a b/Applications/zinvo\"\n"));
    EXPECT_TRUE(LoginItem::entryText("/opt/zinvo").contains("Exec=/opt/zinvo\n"));
}

TEST(LoginItem, AFailureComesBackAsText) {
    reset();
    // A folder where the entry file should be cannot be written over.
    QDir().mkpath(LoginItem::entryPath());
    const auto error = LoginItem::set(true);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    // QFile::remove in reset() does not delete a folder, so the folder goes here first.
    QDir(LoginItem::entryPath()).removeRecursively();
    reset();
}
