/*
 * Checks how vendrix links reach the program: which of them open the pairing window, how the
 * program becomes the desktop's handler for them, and how a second launch passes its links to the
 * one already running. The handler tests work on real files in the writable config and data
 * locations, so they write or remove mimeapps.list before they register. The window hook and the
 * environment variables belong to the whole process, and the tests that change them put them back.
 */
#include "app/AppDelegate.h"
#include "app/Links.h"
#include "platform/SingleInstance.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty string, so a missing entry fails the content
// checks instead of stopping the test.
QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(Links, OnlyAnInvitationOpensThePairingWindowWithTheWholeLink) {
    QStringList opened;
    Links::pairingWindow() = [&](const QString& prefill) { opened << prefill; };
    AppDelegate delegate({"zinvo"});
    delegate.shell().openLinks({
        "vendrix://join/ABC123",            // opens
        "vendrix://other/ABC123",           // another host
        "vendrix:join/ABC123",              // no host
        "vendrix:///join/ABC123",           // empty host
        "https://join/ABC123",              // a web link
        "vendrix://join",                   // opens: the pairing window finds no code in it
        "vendrix://join/XY7Q2K?from=mail",  // opens, query and all
    });
    // The hook refers to the local list, so it has to go before the test returns; a link opened
    // later would write into a dead object.
    Links::pairingWindow() = nullptr;
    // Three of the seven links come through, in the order given and unchanged: the window receives
    // the whole link, not a code cut out of it.
    EXPECT_EQ(opened, (QStringList{"vendrix://join/ABC123", "vendrix://join",
                                   "vendrix://join/XY7Q2K?from=mail"}));

    // The program name, the option and the web link are dropped. The scheme matches in upper case
    // too, and an accepted link keeps its own spelling.
    EXPECT_EQ(Links::fromArguments(
                  {"zinvo", "--dev", "vendrix://join/A", "https://x", "VENDRIX://join/B"}),
              (QStringList{"vendrix://join/A", "VENDRIX://join/B"}));
}

TEST(Links, RegisteringTheHandlerKeepsOtherDefaultsAndWritesOnce) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QFile list(config + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The older vendrix line stands between a foreign section and a foreign default, so the
    // comparison below shows whether its neighbours survive.
    list.write(
        "[Added Associations]\ntext/plain=editor.desktop;\n\n"
        "[Default "
        "Applications]\nx-scheme-handler/vendrix=old.desktop\ntext/html=browser.desktop\n");
    // Closing flushes the buffered text; registerHandler goes by the path and would otherwise find
    // the file still incomplete.
    list.close();

    Links::registerHandler("/opt/Zinvo App/zinvo");
    const QString entry = read(data + "/applications/zinvo.desktop");
    EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/vendrix;"));
    // The path holds a space, so it needs the quotes to stay one argument. %u stays outside them,
    // where the desktop replaces it with the link.
    EXPECT_TRUE(entry.contains("Exec=\"/opt/Zinvo App/zinvo\" %u")) << qPrintable(entry);
    const QString written = read(config + "/mimeapps.list");
    // The file is compared whole: old.desktop becomes zinvo.desktop in place, while order, blank
    // line and foreign lines stay.
    EXPECT_EQ(written,
              "[Added Associations]\ntext/plain=editor.desktop;\n\n"
              "[Default Applications]\nx-scheme-handler/vendrix=zinvo.desktop\n"
              "text/html=browser.desktop\n");

    const QDateTime stamp = QFileInfo(config + "/mimeapps.list").lastModified();
    // Without the pause a second write could fall into the same timestamp and pass for no write.
    QThread::msleep(20);
    Links::registerHandler("/opt/Zinvo App/zinvo");
    EXPECT_EQ(QFileInfo(config + "/mimeapps.list").lastModified(), stamp) << "nothing changed";
}

// An installed program's own desktop entry opens its links; a user entry of
// the same name would hide that one from the menus.
TEST(Links, AnInstalledEntryForThisProgramIsNotShadowed) {
    QTemporaryDir system;
    const QString bin = system.filePath("bin");
    QDir().mkpath(bin);
    QDir().mkpath(system.filePath("share/applications"));
    const QString program = bin + "/zinvo";
    // The temporary QFile closes at the end of the statement and leaves an empty file behind; its
    // name and permissions are what the test needs.
    QFile(program).open(QIODevice::WriteOnly);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString other = bin + "/zinvo-old";
    QFile(other).open(QIODevice::WriteOnly);
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray path = qgetenv("PATH");
    qputenv("XDG_DATA_DIRS", system.filePath("share").toUtf8());
    // The new folder goes in front, so the bare name zinvo finds the file made above before an
    // installed program.
    qputenv("PATH", bin.toUtf8() + ":" + path);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    struct Row {
        const char* name;
        QString exec;
        QString mime;
        // True where the system's entry either starts another program or does not list the link
        // type, so the user needs an entry of their own.
        bool ownEntry;
    } rows[] = {
        {"by name on the PATH", "zinvo %u", "x-scheme-handler/vendrix;", false},
        {"by its path", program + " %u", "text/plain;x-scheme-handler/vendrix;", false},
        {"quoted", "\"" + program + "\" %u", "x-scheme-handler/vendrix;", false},
        {"another program", other + " %u", "x-scheme-handler/vendrix;", true},
        {"not for links", "zinvo", "text/plain;", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both files go before each row; otherwise an entry written for an earlier row would
        // decide this one.
        QFile::remove(data + "/applications/zinvo.desktop");
        QFile::remove(config + "/mimeapps.list");
        QFile entry(system.filePath("share/applications/zinvo.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(("[Desktop Entry]\nType=Application\nName=Zinvo\nExec=" + row.exec +
                     "\nMimeType=" + row.mime + "\n")
                        .toUtf8());
        entry.close();

        Links::registerHandler(program);
        // The user's entry depends on the row, but the default is set in every row, as the name
        // zinvo.desktop fits the installed entry and the user's own alike.
        EXPECT_EQ(QFileInfo::exists(data + "/applications/zinvo.desktop"), row.ownEntry);
        EXPECT_TRUE(
            read(config + "/mimeapps.list").contains("x-scheme-handler/vendrix=zinvo.desktop"));
    }
    qputenv("XDG_DATA_DIRS", dataDirs);
    qputenv("PATH", path);
}

TEST(SingleInstance, ALaterLaunchHandsItsLinksToTheRunningOne) {
    // The running program listens on its own thread, as it would in its own process.
    QThread thread;
    QObject context;
    // Queued calls run on the thread their target object lives in, so this object carries the two
    // lambdas over.
    context.moveToThread(&thread);
    thread.start();
    SingleInstance* running = nullptr;
    QStringList got;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            running = new SingleInstance("profile A");
            running->listen();
            // The direct connection fills the list on the receiving thread, before the signal
            // returns to its sender.
            QObject::connect(
                running, &SingleInstance::received, running, [&](const QStringList& m) { got = m; },
                Qt::DirectConnection);
        },
        Qt::BlockingQueuedConnection);

    SingleInstance later("profile A");
    // The list is read right after this call, with no event loop run in between, so a true result
    // has to mean that the links were already taken in. The second text checks letters outside
    // ASCII.
    EXPECT_TRUE(later.handOver({"vendrix://join/ABC123", "şu an"}));
    EXPECT_EQ(got, (QStringList{"vendrix://join/ABC123", "şu an"}));
    SingleInstance other("profile B");
    EXPECT_FALSE(other.handOver({"show"}, 300)) << "another profile's program is not this one";

    // The instance has to be destroyed on the thread it lives in, and while that thread's event
    // loop still runs to take the call.
    QMetaObject::invokeMethod(
        &context, [&] { delete running; }, Qt::BlockingQueuedConnection);
    thread.quit();
    // A QThread must have finished before its object is destroyed at the end of the test.
    thread.wait();
    EXPECT_TRUE(later.listen()) << "a socket left behind is taken over";
}
