/*
 * Checks the offer to install the program from a mounted volume or an application image, the mount
 * table it rests on and the installation itself. decide() and parseMountInfo() run on fixed tables
 * with made-up paths, so the machine's own mounts play no part. install() works on real files and
 * processes under the test's home: it returns std::nullopt on success and a value on failure, and
 * the tests then read back the target, the trash and the modules.
 */
#include "app/AppMover.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using AppMover::Mount;

// The fields are mount point, source, file system and read-only flag. The rows below need the
// differences: CARD is read-only like the disk image but is an exfat card, so its offer has no
// eject, and /mnt/data lies outside the media folders, so it gives no offer.
const QList<Mount> kMounts{
    {"/", "/dev/sda1", "ext4", false},
    {"/media/u/USB", "/dev/sdb1", "vfat", false},
    {"/media/u/Zinvo 1.0", "/dev/loop3", "iso9660", true},
    {"/run/media/u/DISK", "/dev/sdc1", "ext4", false},
    {"/media/u/CARD", "/dev/mmcblk0p1", "exfat", true},
    {"/mnt/data", "/dev/sdd1", "ext4", false},
    {"/tmp/.mount_ZinvoAb", "Zinvo.AppImage", "fuse.Zinvo.AppImage", true},
};

}  // namespace

TEST(AppMover, OnlyAProgramOnAMountedVolumeOrInsideAnApplicationImageIsOffered) {
    struct Row {
        const char* name;
        QString program;
        QString image = {};
        QString imageDir = {};
        std::optional<QString> source = std::nullopt;  // none: no offer
        QString target = {};
        // The mount point to unmount after the copy; none where nothing is to be unmounted.
        std::optional<QString> eject = std::nullopt;
    } rows[] = {
        {"home folder", "/home/u/bin/zinvo"},
        {"already in ~/Applications", "/home/u/Applications/zinvo"},
        {"a fixed disk under /mnt", "/mnt/data/zinvo"},
        {"a name that only begins like a volume", "/media/u/USB2/zinvo"},
        {"USB stick",
         "/media/u/USB/zinvo",
         {},
         {},
         "/media/u/USB/zinvo",
         "/home/u/Applications/zinvo"},
        {"opened disk image: unmounted afterwards",
         "/media/u/Zinvo 1.0/zinvo",
         {},
         {},
         "/media/u/Zinvo 1.0/zinvo",
         "/home/u/Applications/zinvo",
         "/media/u/Zinvo 1.0"},
        {"read-only card is no disk image",
         "/media/u/CARD/zinvo",
         {},
         {},
         "/media/u/CARD/zinvo",
         "/home/u/Applications/zinvo"},
        {"drive under /run/media",
         "/run/media/u/DISK/apps/zinvo",
         {},
         {},
         "/run/media/u/DISK/apps/zinvo",
         "/home/u/Applications/zinvo"},
        {"application image from Downloads", "/tmp/.mount_ZinvoAb/usr/bin/zinvo",
         "/home/u/Downloads/Zinvo-x86_64.AppImage", "/tmp/.mount_ZinvoAb",
         "/home/u/Downloads/Zinvo-x86_64.AppImage", "/home/u/Applications/Zinvo.AppImage"},
        {"application image on an opened disk image", "/tmp/.mount_ZinvoAb/usr/bin/zinvo",
         "/media/u/Zinvo 1.0/Zinvo.AppImage", "/tmp/.mount_ZinvoAb",
         "/media/u/Zinvo 1.0/Zinvo.AppImage", "/home/u/Applications/Zinvo.AppImage",
         "/media/u/Zinvo 1.0"},
        {"application image already in ~/Applications", "/tmp/.mount_ZinvoAb/usr/bin/zinvo",
         "/home/u/Applications/Zinvo.AppImage", "/tmp/.mount_ZinvoAb"},
        {"image variables inherited by a program outside it", "/home/u/bin/zinvo",
         "/home/u/Downloads/Zinvo.AppImage", "/tmp/.mount_ZinvoAb"},
    };
    for (const Row& r : rows) {
        const auto offer = AppMover::decide({.program = r.program,
                                             .image = r.image,
                                             .imageDir = r.imageDir,
                                             .home = "/home/u",
                                             .mounts = kMounts});
        // This stops the test on a mismatch, because the lines below read *r.source, which a row
        // without an offer does not have.
        ASSERT_EQ(offer.has_value(), r.source.has_value()) << r.name;
        if (!offer) continue;
        EXPECT_EQ(offer->source, *r.source) << r.name;
        EXPECT_EQ(offer->target, r.target) << r.name;
        EXPECT_EQ(offer->eject ? std::optional(offer->eject->point) : std::nullopt, r.eject)
            << r.name;
        // A bare program takes its modules along; an image holds its own.
        EXPECT_EQ(offer->companions.isEmpty(), !r.image.isEmpty()) << r.name;
    }
}

TEST(AppMover, TheMountTableIsReadWithItsEscapes) {
    // In the raw text the space in the volume's name is a backslash and 040, octal for 32. The 1
    // after it already belongs to the name, so the escape ends after three digits.
    const QByteArray text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "612 22 7:3 / /media/u/Zinvo\\0401.0 ro,nosuid,relatime shared:330 - iso9660 /dev/loop3 "
        "ro,nojoliet\n"
        "613 22 8:17 / /media/u/USB rw,nosuid master:5 - vfat /dev/sdb1 rw,uid=1000\n"
        "700 22 0:55 / /tmp/.mount_ZinvoAb rw,nosuid - fuse.Zinvo.AppImage Zinvo.AppImage ro\n"
        "broken line\n";
    const QList<Mount> mounts = AppMover::parseMountInfo(text);
    // The broken line is skipped and the four good ones before it are kept.
    ASSERT_EQ(mounts.size(), 4);
    EXPECT_EQ(mounts[1].point, "/media/u/Zinvo 1.0");
    EXPECT_EQ(mounts[1].source, "/dev/loop3");
    EXPECT_TRUE(mounts[1].readOnly);
    EXPECT_FALSE(mounts[2].readOnly);
    EXPECT_TRUE(mounts[3].readOnly) << "read-only in the file system's own options";
    // Both / and /media/u/USB contain this path, and the deeper one wins. USBX only begins with
    // the same letters, so it falls back to /.
    EXPECT_EQ(AppMover::mountOf("/media/u/USB/a/zinvo", mounts)->point, "/media/u/USB");
    EXPECT_EQ(AppMover::mountOf("/media/u/USBX/zinvo", mounts)->point, "/");
}

// Other instances are asked to quit and, past the grace period, ended; an
// older copy goes to the trash before the new one is copied in.
TEST(AppMover, InstallEndsTheOthersTrashesTheOldCopyAndCopiesTheProgram) {
    // Under the test's home, so that the trash is the home's own.
    QTemporaryDir dir(TestEnv::home() + "/mover-XXXXXX");
    const QString source = dir.filePath("volume/zinvo");
    const QString target = dir.filePath("home/Applications/zinvo");
    QDir().mkpath(QFileInfo(source).absolutePath());
    QDir().mkpath(QFileInfo(target).absolutePath());
    for (const auto& [path, text] : {std::pair{source, "new"}, std::pair{target, "old"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The source has no execute permission, so the check on the target below shows that install()
    // gives it one.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup);

    QProcess polite, stubborn;
    polite.start("sleep", {"30"});
    // An ignored signal stays ignored across exec, so this sleep does not react to TERM and has to
    // be killed. exec also keeps the process id, so the id handed to install() is that of the
    // sleep itself.
    stubborn.start("sh", {"-c", "trap '' TERM; exec sleep 30"});
    ASSERT_TRUE(polite.waitForStarted() && stubborn.waitForStarted());
    // waitForStarted() returns once sh runs, which can be before it has carried out the trap; a
    // TERM in between would end it like the polite one.
    QThread::msleep(200);  // the trap is set

    const auto error = AppMover::install({.source = source, .target = target},
                                         {polite.processId(), stubborn.processId()}, 0.5);
    EXPECT_EQ(error, std::nullopt);
    // waitForFinished() returns false for a process already known to have ended, so the state is
    // asked first.
    for (QProcess* p : {&polite, &stubborn}) {
        EXPECT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(2000));
    }
    // Qt reports a process ended by a signal as CrashExit; a sleep that ran its 30 s would give
    // NormalExit.
    EXPECT_EQ(polite.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(stubborn.exitStatus(), QProcess::CrashExit);

    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "new");
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    const QDir trash(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files");
    // The pattern allows for a changed name in the trash. The count is exact, so nothing else
    // whose name begins with zinvo may lie there beforehand.
    ASSERT_EQ(trash.entryList({"zinvo*"}).size(), 1) << "the older copy is in the trash";
    QFile old(trash.filePath(trash.entryList({"zinvo*"})[0]));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");

    // A target that cannot be written: the reason comes back.
    const auto refused =
        AppMover::install({.source = dir.filePath("missing"), .target = target}, {});
    // The source does not exist in this call, and the failure shows as a value in the result.
    EXPECT_TRUE(refused.has_value());
}

// A bare program's modules go beside the copy, replacing an older copy's; one
// that is not there is left out.
TEST(AppMover, InstallTakesTheModulesBesideAProgramAlong) {
    QTemporaryDir dir(TestEnv::home() + "/mover-XXXXXX");
    const QString volume = dir.filePath("volume");
    const QString applications = dir.filePath("home/Applications");
    QDir().mkpath(volume);
    QDir().mkpath(applications);
    // ASSERT_TRUE returns from the function it stands in, so the lambda must return void, and a
    // failure leaves the lambda but not the test.
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(volume + "/zinvo", "program");
    write(volume + "/zinvo_sound.so", "sound");
    write(applications + "/zinvo_sound.so", "older sound");

    // The companions are bare names, looked up beside the source and copied beside the target. The
    // empty last list means that no running instance has to be ended.
    const auto error = AppMover::install({.source = volume + "/zinvo",
                                          .target = applications + "/zinvo",
                                          .companions = {"zinvo_sound.so", "zinvo_calendar.so"}},
                                         {});
    EXPECT_EQ(error, std::nullopt);
    QFile sound(applications + "/zinvo_sound.so");
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    EXPECT_EQ(sound.readAll(), "sound");
    // The volume has no such module: the install still succeeds, and no empty file is left in its
    // place.
    EXPECT_FALSE(QFile::exists(applications + "/zinvo_calendar.so"));
}
