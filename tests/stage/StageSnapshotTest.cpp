/*
 * Checks the debug pictures taken of a stage window after it is shown: up to six, from 0.7 s to
 * 8.0 s, each a numbered PNG with a line on standard output. Showing a window starts its schedule,
 * and advancing the run loop on virtual time makes the pictures due. The folder and the picture
 * counter are global, so the fixture sets both for each test and clears the folder afterwards.
 */
#include "devtools/Debug.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/StageWindow.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SnapshotTest : testing::Test {
    VirtualTime vt;
    FakeDesktop desktop{{laptop()}};
    QTemporaryDir dir;
    SnapshotTest() {
        Debug::snapshotDir() = dir.path();
        Debug::resetCounterForTesting();
        // Googletest allows one capture of standard output at a time, so each start needs its
        // matching end. lines() starts a new capture after reading, which leaves one for the
        // destructor to end.
        testing::internal::CaptureStdout();
    }
    ~SnapshotTest() override {
        Debug::snapshotDir().clear();
        testing::internal::GetCapturedStdout();
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    // Returns only what was printed since the last call, because reading ends the capture and
    // discards its text.
    QStringList lines() {
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        testing::internal::CaptureStdout();
        return out.split('\n', Qt::SkipEmptyParts);
    }
};

// A window with a red square at the bottom-left of its root (y up).
std::shared_ptr<StageWindow> squareWindow(QRectF frame) {
    auto w = StageWindow::make(frame, WindowLevel::aboveMenuBar, false);
    LayerPtr square = plain();
    // With the anchor at its lower left corner, the square's position is that corner, so (0, 0)
    // puts it right in the window's corner.
    square->setAnchorPoint({0, 0});
    square->setBounds({0, 0, 20, 20});
    square->setPosition({0, 0});
    square->setBackgroundColor(Qt::red);
    w->root()->addSublayer(square);
    return w;
}

}  // namespace

TEST_F(SnapshotTest, SixPicturesOfAWindowKeptOnScreen) {
    auto w = squareWindow({100, 200, 120, 80});
    w->show();
    RunLoop::advance(8.5);
    EXPECT_EQ(files(), (QStringList{"snap_01_t0.7.png", "snap_02_t1.6.png", "snap_03_t3.0.png",
                                    "snap_04_t4.2.png", "snap_05_t6.0.png", "snap_06_t8.0.png"}));
    const QStringList out = lines();
    ASSERT_EQ(out.size(), 6);
    EXPECT_EQ(out[0], "snapshot " + dir.path() +
                          "/snap_01_t0.7.png frame=(100.0, 200.0, 120.0, 80.0) level=26");

    // One pixel per point, grey where nothing is drawn, the square at the bottom left.
    const QImage image(dir.path() + "/snap_01_t0.7.png");
    ASSERT_EQ(image.size(), QSize(120, 80));
    EXPECT_EQ(image.pixelColor(60, 10), QColor::fromRgbF(0.6f, 0.6f, 0.6f).toRgb());
    // The saved image has y running down: in a picture 80 high the square covers rows 60 to 79, so
    // (5, 75) is red and (5, 5) is background.
    EXPECT_EQ(image.pixelColor(5, 75), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 5), QColor::fromRgbF(0.6f, 0.6f, 0.6f).toRgb()) << "not flipped";
}

TEST_F(SnapshotTest, NumbersFollowTheOrderTakenAcrossWindows) {
    auto a = squareWindow({0, 0, 50, 50});
    auto b = squareWindow({60, 0, 50, 50});
    a->show();
    RunLoop::advance(0.2);
    b->show();
    RunLoop::advance(1.5);  // a at 0.7, b at 0.7, a at 1.6
    // The clock is at 1.7 s. b was shown at 0.2 s, so its 1.6 s picture is still to come at 1.8 s
    // and takes number 4. The time in a file's name counts from that window's own showing.
    a->dismiss();           // a's later pictures are skipped and use no number
    RunLoop::advance(7);
    EXPECT_EQ(files(), (QStringList{"snap_01_t0.7.png", "snap_02_t0.7.png", "snap_03_t1.6.png",
                                    "snap_04_t1.6.png", "snap_05_t3.0.png", "snap_06_t4.2.png",
                                    "snap_07_t6.0.png", "snap_08_t8.0.png"}));
    const QStringList out = lines();
    // Two lines come from a and six from b.
    ASSERT_EQ(out.size(), 8);
    EXPECT_TRUE(out[1].contains("frame=(60.0, 0.0, 50.0, 50.0)")) << out[1].toStdString();
    EXPECT_TRUE(out[3].contains("frame=(60.0, 0.0, 50.0, 50.0)")) << "b at 1.6 s";
}

TEST_F(SnapshotTest, AMidAnimationPictureShowsTheLayerWhereItIsSeen) {
    auto w = squareWindow({0, 0, 100, 100});
    w->show();
    LayerPtr square = w->root()->sublayers().front();
    // Started right after show(), so the move and the picture schedule run from the same moment.
    // Neither the start nor the end position of the square covers (50, 50).
    move(*square, QPointF(80, 80), 1.4, Timing::Linear);  // halfway at 0.7 s
    RunLoop::advance(0.75);
    const QImage image(dir.path() + "/snap_01_t0.7.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red)) << "the square at (40, 40) to (60, 60)";
    EXPECT_NE(image.pixelColor(5, 95), QColor(Qt::red)) << "no longer at the start";
}

TEST_F(SnapshotTest, AFailedWriteIsReportedAndNotLoggedAsSaved) {
    Debug::snapshotDir() = dir.path() + "/missing/folder";
    auto w = squareWindow({0, 0, 50, 50});
    w->show();
    RunLoop::advance(0.8);
    const QStringList out = lines();
    // By 0.8 s only the first picture is due, so this single line is the failure and no line
    // claims a saved file.
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(
        out[0].startsWith("snapshot failed " + dir.path() + "/missing/folder/snap_01_t0.7.png"))
        << out[0].toStdString();
    EXPECT_FALSE(Debug::save(w.get(), dir.path() + "/missing/x.png"));
    EXPECT_TRUE(Debug::save(w.get(), dir.path() + "/x.png"));
}

TEST_F(SnapshotTest, NothingWithoutAFolder) {
    Debug::snapshotDir().clear();
    auto w = squareWindow({0, 0, 50, 50});
    w->show();
    RunLoop::advance(9);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(lines().isEmpty());

    // A folder cleared after scheduling stops the pictures still to come.
    Debug::snapshotDir() = dir.path();
    // Dismissing and showing the window again starts a new schedule, now with a folder set.
    w->dismiss();
    w->show();
    RunLoop::advance(1);
    Debug::snapshotDir().clear();
    // Runs past the five remaining times; the folder is looked at again when each picture is due,
    // so none is written.
    RunLoop::advance(8);
    EXPECT_EQ(files(), QStringList{"snap_01_t0.7.png"});
}
