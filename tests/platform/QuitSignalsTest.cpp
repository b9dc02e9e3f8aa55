/*
 * Runs this same test in a child process that raises SIGTERM on itself, then checks from the
 * parent how the child ended and what it left on disk. One environment variable hands the child
 * its folder and marks it as the child, and a second one decides whether it installs the handler.
 */
#include "platform/DataFile.h"
#include "platform/QuitSignals.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const char* const kChildFolder = "ZINVO_QUIT_CHILD";
const char* const kChildCatches = "ZINVO_QUIT_CHILD_CATCHES";

// In the child: a setting and a data file changed in the very turn the
// signal arrives, then the event loop, as in the program.
void runChild(const QString& folder, bool catches) {
    Settings::useFile(folder + "/zinvo.ini");
    if (catches) QuitSignals::install([] { QCoreApplication::quit(); });
    Settings::set("toggled", true);
    DataFile::writeSoon(folder + "/data.json", "kept");
    ::raise(SIGTERM);
    QCoreApplication::exec();
    QuitSignals::flushAll();
}

}  // namespace

TEST(QuitSignals, ATermSignalEndsTheRunThroughTheLoopWithWhatItChangedOnDisk) {
    // An empty value means the parent's part. The child has to return here, or it would go on to
    // start children of its own.
    if (const QString folder = qEnvironmentVariable(kChildFolder); !folder.isEmpty()) {
        runChild(folder, qEnvironmentVariableIntValue(kChildCatches) == 1);
        return;
    }
    struct Row {
        const char* name;
        bool catches;
        bool saved;
    } rows[] = {
        {"caught", true, true},
        // Without the handler the process is gone before the turn ends.
        {"not caught", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildFolder, folder.path());
        env.insert(kChildCatches, row.catches ? "1" : "0");
        child.setProcessEnvironment(env);
        // The filter spells out this test's own name, so the two must be renamed together, or the
        // child would run nothing and write no files.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=QuitSignals."
                     "ATermSignalEndsTheRunThroughTheLoopWithWhatItChangedOnDisk"});
        ASSERT_TRUE(child.waitForFinished(60000));
        // A process killed by a signal does not report NormalExit, so the uncaught row expects
        // false here.
        EXPECT_EQ(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, row.catches)
            << child.readAllStandardOutput().toStdString();
        const QSettings written(folder.filePath("zinvo.ini"), QSettings::IniFormat);
        EXPECT_EQ(written.value("toggled").toBool(), row.saved);
        if (row.saved) {
            EXPECT_EQ(DataFile::read(folder.filePath("data.json")), QByteArray("kept"));
        }
    }
}
