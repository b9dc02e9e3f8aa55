#pragma once

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <functional>

#include <gtest/gtest.h>

// For tests that need a real X server: the outer run starts this same
// executable again inside a throw-away X session (scripts/xsession), with
// `marker` set in its environment and only the tests `filter` names, and
// checks what that run reports.
namespace XSession {

// True in the run that expectPassesInside started.
inline bool inside(const char* marker) {
    return qEnvironmentVariableIsSet(marker);
}

// Passes when the run inside the session passed `count` tests.
inline void expectPassesInside(const char* marker, const QString& filter, int count = 1) {
    QProcess session;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(marker, "1");
    env.remove("QT_QPA_PLATFORM");
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::MergedChannels);
    session.start(TestEnv::sourceDir() + "/scripts/xsession",
                  {QCoreApplication::applicationFilePath(), "--gtest_filter=" + filter});
    ASSERT_TRUE(session.waitForFinished(90000));
    const QString out = QString::fromUtf8(session.readAll());
    EXPECT_EQ(session.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains(QString("[  PASSED  ] %1 test").arg(count))) << qPrintable(out);
}

// Spins the event loop until `done` holds or `seconds` pass.
inline bool within(double seconds, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

}  // namespace XSession
