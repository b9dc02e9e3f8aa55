/*
 * Points a test process at a throw-away home and a fixed locale and time zone, and removes that
 * home at the end. home() and writeFile() work on the folder made by prepare() until finish()
 * deletes it. VirtualTime is separate: it switches the run loop for as long as it lives.
 */
#include "support/TestEnv.h"

#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace {
QTemporaryDir*& tempHome() {
    static QTemporaryDir* dir = nullptr;
    return dir;
}
}  // namespace

namespace TestEnv {

void prepare(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool deathTestChild = std::any_of(argv, argv + argc, [](const char* arg) {
        return QByteArray(arg).startsWith("--gtest_internal_run_death_test");
    });
    // It inherits the whole environment, its home among it.
    if (deathTestChild) return;
    tempHome() = new QTemporaryDir(QDir::tempPath() + "/zinvo-test-XXXXXX");
    const QString h = tempHome()->path();
    for (const char* sub : {"/config", "/data", "/cache", "/runtime"}) QDir().mkpath(h + sub);
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (h + "/runtime").toUtf8());
    // The XDG rules ask for a runtime folder that its owner alone can enter.
    QFile::setPermissions(h + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TZ", "Europe/Istanbul");
    qputenv("LANG", "tr_TR.UTF-8");
    qputenv("LANGUAGE", "tr");
    // Both would override LANG, so a value inherited from outside could undo the Turkish locale.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void finish() {
    // Written now: the settings would otherwise be written into the removed
    // folder as the program ends, making it again.
    Settings::sync();
    delete tempHome();
    tempHome() = nullptr;
}

QString home() {
    // Without a folder of its own, as in a death test's child, the process uses the HOME it
    // inherited.
    return tempHome() ? tempHome()->path() : qEnvironmentVariable("HOME");
}

QString writeFile(const QString& name, const QByteArray& data) {
    const QString path = home() + "/" + name;
    QFile file(path);
    // Replaces an earlier file of that name; a folder named in `name` must exist already.
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

QString sourceDir() {
    QString dir = qEnvironmentVariable("ZINVO_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(ZINVO_SOURCE_DIR_DEFAULT) : dir;
}

}  // namespace TestEnv

VirtualTime::VirtualTime() {
    RunLoop::useVirtualTime();
}
VirtualTime::~VirtualTime() {
    RunLoop::useRealTime();
}
