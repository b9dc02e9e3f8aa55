/*
 * Saves a widget's picture to a good path, to a path in a folder that does not exist, and from a
 * null widget, comparing the line printed each time with what is on disk.
 */
#include "devtools/Debug.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Collects what run writes to standard output, one entry per non-empty line. Captures cannot be
// nested, so run must not start one.
QStringList printed(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return QString::fromStdString(testing::internal::GetCapturedStdout())
        .split('\n', Qt::SkipEmptyParts);
}

}  // namespace

// A panel picture is reported as saved only once its file is written.
TEST(PanelSnapshot, ReportsWhatReachedTheDisk) {
    QTemporaryDir dir;
    QWidget panel;
    panel.resize(120, 80);
    panel.show();

    const QString good = dir.path() + "/a.png";
    EXPECT_EQ(printed([&] { Debug::saveContent(&panel, good); }),
              QStringList{"panel snapshot " + good + " size=(120.0, 80.0)"});
    // The file is compared with a fresh grab rather than 120 by 80, since a grab is in device
    // pixels and grows with the screen's scale.
    EXPECT_EQ(QImage(good).size(), panel.grab().size());

    const QString bad = dir.path() + "/missing/a.png";
    const QStringList failed = printed([&] { Debug::saveContent(&panel, bad); });
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith("panel snapshot failed " + bad + ": "))
        << failed[0].toStdString();
    // Something must follow the prefix: a failure has to give its reason.
    EXPECT_GT(failed[0].size(), QString("panel snapshot failed " + bad + ": ").size());
    EXPECT_FALSE(QFile::exists(bad));

    EXPECT_EQ(printed([] { Debug::saveContent(nullptr, "/x/a.png"); }),
              QStringList{"panel snapshot yok: /x/a.png"});
}
