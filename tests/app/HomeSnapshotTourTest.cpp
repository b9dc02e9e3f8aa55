/*
 * Runs the snapshot tour of the home panel and checks the lines it prints and the images it
 * writes, once into an existing folder and once into a missing one. Tour captures standard output,
 * sets the snapshot folder, opens the panel through the shell and steps the run loop for ten
 * seconds. The captured lines are filtered by how they begin, so other output does not disturb the
 * comparison.
 */
#include "app/AppDelegate.h"
#include "characters/AvatarPanel.h"
#include "characters/CharacterPanel.h"
#include "devtools/Debug.h"
#include "keepsakes/BoxPanel.h"
#include "platform/RunLoop.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Tour {
    LaptopDesktop desktop;
    QTemporaryDir dir;
    Tour() { testing::internal::CaptureStdout(); }
    ~Tour() {
        // The folder setting outlives the test, so it is emptied here.
        Debug::snapshotDir().clear();
        // Either pointer can be null when its panel is not open.
        for (QWidget* w : {CharacterPanel::current(), AvatarPanel::current()}) {
            if (w) w->close();
        }
        BoxPanel::close();
        testing::internal::GetCapturedStdout();
    }
    QStringList run(const QString& folder) {
        Debug::snapshotDir() = folder;
        AppDelegate delegate({"zinvo", "--snapshot", folder});
        delegate.shell().togglePopover();
        RunLoop::advance(10);
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        // GoogleTest allows one capture of standard output at a time and run() has just ended the
        // first, so a new one starts here for the destructor to end.
        testing::internal::CaptureStdout();
        QStringList lines;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("home snapshot") || line.startsWith("panel visible") ||
                line.startsWith("snapshot failed"))
                lines << line;
        }
        return lines;
    }
};

}  // namespace

TEST(HomeSnapshotTour, PicturesEveryPageThenThePanelsAndHidesTheHomePanel) {
    Tour t;
    const QStringList lines = t.run(t.dir.path());
    EXPECT_EQ(lines, (QStringList{"home snapshot 1 saved", "home snapshot 2 saved",
                                  "home snapshot 3 saved", "home snapshot 4 saved",
                                  "home snapshot 5 saved", "panel visible after hide: false"}));
    for (const char* name :
         {"home_1", "home_2", "home_3", "home_4", "home_5", "character", "avatar", "box"}) {
        EXPECT_FALSE(QImage(t.dir.path() + "/" + name + ".png").isNull()) << name;
    }
}

TEST(HomeSnapshotTour, AFailedWriteIsReportedWithItsReasonNotAsSaved) {
    Tour t;
    const QString folder = t.dir.path() + "/missing";
    const QStringList lines = t.run(folder);
    // Five pages, the line about the hidden panel and one failure for each of the three panels
    // make nine.
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
    for (int i = 0; i < 5; ++i) {
        const QString lead =
            QString("home snapshot %1 failed %2/home_%1.png: ").arg(i + 1).arg(folder);
        EXPECT_TRUE(lines[i].startsWith(lead)) << lines[i].toStdString();
        EXPECT_GT(lines[i].size(), lead.size()) << "a reason";
    }
    EXPECT_EQ(lines[5], "panel visible after hide: false");
    EXPECT_TRUE(lines[6].startsWith("snapshot failed " + folder + "/character.png: "));
    // Looks in the parent folder, where a picture could land if the missing folder were passed
    // over.
    EXPECT_TRUE(QDir(t.dir.path()).entryList(QDir::Files).isEmpty());
}
